/*
 * Lays out the definition state as an image, header first and comments last, and sends it out
 * behind the loader. One walk serves both passes: without an output it just advances
 * image_length_, from which the records take their offsets; with one, the same calls push bytes
 * through a small buffer. Both passes must count the same length for each block, so the
 * definitions must not change between them. The corner functions at the end turn a menu's anchor
 * into the two position bytes of its block.
 */
#include "image/writer.h"

#include "image/image_format.h"
#include "image/loader.h"
#include "language/menus.h"

namespace kvr {

namespace {

constexpr std::uint8_t kind_byte(action_kind kind) {
  switch (kind) {
    case action_kind::button:
      return image_format::kind_button;
    case action_kind::cursor:
      return image_format::kind_cursor;
    case action_kind::menu:
      return image_format::kind_menu;
    case action_kind::keys:
      break;
  }
  return image_format::kind_keys;
}

}  // namespace

void image_writer::flush() {
  if (buffered_ != 0) output_->write({buffer_, buffered_});
  buffered_ = 0;
}

void image_writer::put_byte(std::uint8_t value) {
  ++image_length_;
  // Flushing before the store leaves the last bytes in the buffer, so walk has to flush once more
  // at its end.
  if (buffered_ == sizeof buffer_) flush();
  buffer_[buffered_++] = value;
}

void image_writer::emit_text(std::string_view text) {
  if (!output_) {
    image_length_ += static_cast<std::uint32_t>(text.size());
    return;
  }
  for (const char c : text) emit_byte(static_cast<std::uint8_t>(c));
}

// A framed menu line. Lines are framed only when written: the parser has
// refused every menu wider than the screen by then.
void image_writer::emit_line(const stored_text& text, int width, frame_style style) {
  if (!output_) {
    image_length_ += static_cast<std::uint32_t>(width);
    return;
  }
  char line[max_menu_width];
  const std::span<char> framed(line, static_cast<std::size_t>(width));
  frame_line(framed, text ? std::optional(text.view()) : std::nullopt, style);
  emit_text({framed.data(), framed.size()});
}

void image_writer::size_image() {
  walk(nullptr);
  sized_ = true;
}

// The loader bypasses the buffer and the count, so offsets start at the image's first byte. sized_
// stays set: after a change to the definitions, size_image must run again.
void image_writer::write_program(program_output& output) {
  // Every reference needs the offsets that only the sizing walk assigns.
  if (!sized_) size_image();
  const auto loader = loader_bytes();
  output.write(loader);
  walk(&output);
}

void image_writer::walk(program_output* output) {
  output_ = output;
  buffered_ = 0;
  image_length_ = 0;
  write_header();
  for (cursor_definition& cursor : defs_.cursors) write_cursor(cursor);
  for (button_definition& button : defs_.buttons) {
    // The label gets the same offset as the button's own record, so a reference through either
    // reaches the action block.
    mark_offset(button.label);
    write_action_block(button);
  }
  for (menu_definition& menu : defs_.menus) write_menu(menu);
  for (keystroke_sequence& sequence : defs_.keystroke_sequences) write_keystrokes(sequence);
  write_comments();
  // Adds no bytes: the mouse record's offset is the image's length, so the header holds 0x48 for
  // an image of 72 bytes, or 0 without a mouse.
  mark_offset(defs_.mouse ? &*defs_.mouse : nullptr);
  // The save area takes two bytes a cell: 5 lines of 15 cells add 150 bytes.
  generated_size_ = image_length_ + 2u * defs_.options[max_menu_cells];
  if (output_) flush();
  output_ = nullptr;
}

void image_writer::write_header() {
  for (const std::uint16_t word : defs_.options) emit_word(word);
  // The sizing pass writes a stale figure nobody sees; the writing pass the real one.
  emit_word(static_cast<std::uint16_t>(generated_size_));
  emit_reference(&defs_.comments.front());
  const mouse_definition* mouse = defs_.mouse ? &*defs_.mouse : nullptr;
  emit_reference(mouse);
  for (std::size_t mask = 0; mask < image_format::mouse_entries; ++mask)
    emit_reference(mouse ? mouse->entries[mask] : nullptr);
}

void image_writer::write_cursor(cursor_definition& cursor) {
  mark_offset(cursor.label);
  emit_reference(cursor.up);
  emit_reference(cursor.down);
  emit_reference(cursor.left);
  emit_reference(cursor.right);
  emit_word(static_cast<std::uint16_t>(cursor.x_sensitivity));
  emit_word(static_cast<std::uint16_t>(cursor.y_sensitivity));
  emit_word(static_cast<std::uint16_t>(cursor.x_hysteresis));
  emit_word(static_cast<std::uint16_t>(cursor.y_hysteresis));
}

// An action takes three bytes, or four for a button with its combination, so one keys action makes
// a block of 1 + 3 = 4 bytes.
void image_writer::write_action_block(action_list& owner) {
  mark_offset(&owner);
  emit_byte(static_cast<std::uint8_t>(owner.action_count));
  for (const action& a : owner.actions()) {
    emit_byte(kind_byte(a.kind));
    emit_reference(a.target());
    if (a.kind == action_kind::button) emit_byte(a.combination);
  }
}

void image_writer::write_menu(menu_definition& menu) {
  mark_offset(menu.label);
  emit_word(static_cast<std::uint16_t>(menu.item_count));
  emit_word(image_format::menu_constant_value);
  // The label marks the start of the block, the menu's own record its item table. With 5 lines of
  // 15 characters the table lies 12 + 75 = 87 bytes into the block.
  emit_reference(&menu);
  emit_word(static_cast<std::uint16_t>(menu.item_count + 2));
  emit_word(static_cast<std::uint16_t>(menu.width));
  const box_corner corner = menu_corner(menu, defs_.options);
  emit_byte(corner.column);
  emit_byte(corner.row);
  emit_line(menu.title, menu.width, frame_style::top);
  for (const menu_item& item : menu.items()) emit_line(item.text, menu.width, frame_style::item);
  if (menu.has_exit_item) emit_line(menu.exit_text, menu.width, frame_style::item);
  emit_line(menu.footer, menu.width, frame_style::bottom);
  mark_offset(&menu);
  // The references stand together in item order, the exit item last, because the action blocks
  // behind them vary in length.
  for (const menu_item& item : menu.items()) emit_reference(&item);
  if (menu.has_exit_item) emit_reference(&menu.exit_actions);
  for (menu_item& item : menu.items()) write_action_block(item);
  if (menu.has_exit_item) {
    // An action block without actions.
    mark_offset(&menu.exit_actions);
    emit_byte(0);
  }
}

void image_writer::write_keystrokes(keystroke_sequence& sequence) {
  mark_offset(&sequence);
  emit_byte(sequence.count);
  for (const std::uint16_t code : sequence.keys()) emit_word(code);
}

void image_writer::write_comments() {
  // There must be at least one comment line, as front() needs one; a line without text still
  // writes its line end.
  mark_offset(&defs_.comments.front());
  for (const comment_line& line : defs_.comments) {
    if (line.text) emit_text(line.text.view());
    for (const std::uint8_t byte : image_format::comment_line_end) emit_byte(byte);
  }
  emit_byte(image_format::comment_terminator);
}

// A menu without a position of its own takes the global anchor as it stands
// at the end of the source.
box_corner menu_corner(const menu_definition& menu, const option_block& o) {
  const bool own = menu.position != 0;
  return anchor_corner(own ? menu.position : static_cast<std::int16_t>(o[menu_position]),
                       own ? menu.column : static_cast<std::int16_t>(o[menu_column]),
                       own ? menu.row : static_cast<std::int16_t>(o[menu_row]), menu.item_count,
                       menu.width);
}

// The code's upper bits place the row and its low two the column: 0 unplaced, 1 at the point, 2
// centred on it, 3 ending at it. Code 10 is centred both ways: three items and width 15 at (40,
// 12) give column 40 - 7 = 33 and row 12 - 2 = 10.
box_corner anchor_corner(std::int16_t position, std::int16_t column, std::int16_t row,
                         int item_count, int width) {
  int placed_row = row;
  switch (position >> 2) {
    case 0:
      placed_row = image_format::unplaced;
      break;
    case 1:
      break;
    case 2:
      placed_row = row - (item_count + 2) / 2;
      break;
    default:
      placed_row = row - (item_count + 1);
      break;
  }
  int placed_column = column;
  switch (position & 3) {
    case 0:
      placed_column = image_format::unplaced;
      break;
    case 1:
      break;
    case 2:
      placed_column = column - width / 2;
      break;
    default:
      placed_column = column - (width - 1);
      break;
  }
  return {static_cast<std::uint8_t>(placed_column), static_cast<std::uint8_t>(placed_row)};
}

}  // namespace kvr
