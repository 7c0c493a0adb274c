#include "image/writer.h"

#include "image/image_format.h"
#include "image/loader.h"

namespace kvr {

void image_writer::emit_word(std::uint16_t value) {
  emit_byte(static_cast<std::uint8_t>(value & 0xFF));
  emit_byte(static_cast<std::uint8_t>(value >> 8));
}

void image_writer::emit_byte(std::uint8_t value) {
  ++image_length_;
  if (writing_pass_) program_.push_back(value);
}

void image_writer::emit_text(std::string_view text) {
  image_length_ += static_cast<std::uint32_t>(text.size());
  if (writing_pass_) program_.insert(program_.end(), text.begin(), text.end());
}

void image_writer::emit_target(const action& a) {
  if (const auto* sequence = std::get_if<keystroke_sequence*>(&a.target)) {
    emit_reference(*sequence);
  } else if (const auto* label = std::get_if<label_entry*>(&a.target)) {
    emit_reference(*label);
  } else {
    emit_word(0);
  }
}

void image_writer::size_image() {
  lay_out_menus();
  walk(false);
  sized_ = true;
}

void image_writer::write_program() {
  // Every reference needs the offsets that only the sizing walk assigns.
  if (!sized_) size_image();
  walk(true);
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

void image_writer::lay_out_menus() {
  corners_.clear();
  for (const menu_definition& menu : defs_.menus) {
    corners_.push_back(menu_corner(menu, defs_.options));
  }
}

void image_writer::walk(bool writing) {
  writing_pass_ = writing;
  program_.clear();
  if (writing_pass_) {
    const auto loader = loader_bytes();
    program_.assign(loader.begin(), loader.end());
  }
  image_length_ = 0;
  write_header();
  for (cursor_definition& cursor : defs_.cursors) write_cursor(cursor);
  for (button_definition& button : defs_.buttons) {
    mark_offset(button.label);
    write_action_block(button);
  }
  for (std::size_t i = 0; i < defs_.menus.size(); ++i) write_menu(defs_.menus[i], corners_[i]);
  for (keystroke_sequence& sequence : defs_.keystroke_sequences) write_keystrokes(sequence);
  write_comments();
  mark_offset(defs_.mouse ? &*defs_.mouse : nullptr);
  generated_size_ = image_length_ + 2u * defs_.options[max_menu_cells];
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

void image_writer::write_action_block(action_list& owner) {
  mark_offset(&owner);
  emit_byte(static_cast<std::uint8_t>(owner.actions.size()));
  for (const action& a : owner.actions) {
    emit_byte(static_cast<std::uint8_t>(a.kind));
    emit_target(a);
    if (a.kind == action_kind::button) emit_byte(a.combination);
  }
}

void image_writer::write_menu(menu_definition& menu, box_corner corner) {
  mark_offset(menu.label);
  emit_word(static_cast<std::uint16_t>(menu.item_count));
  emit_word(image_format::menu_constant_value);
  emit_reference(&menu);
  emit_word(static_cast<std::uint16_t>(menu.item_count + 2));
  emit_word(static_cast<std::uint16_t>(menu.width));
  emit_byte(corner.column);
  emit_byte(corner.row);
  emit_text(menu.title.value_or(""));
  for (const menu_item& item : menu.items) emit_text(item.text.value_or(""));
  emit_text(menu.footer.value_or(""));
  mark_offset(&menu);
  for (const menu_item& item : menu.items) emit_reference(&item);
  for (menu_item& item : menu.items) write_action_block(item);
}

void image_writer::write_keystrokes(keystroke_sequence& sequence) {
  mark_offset(&sequence);
  emit_byte(static_cast<std::uint8_t>(sequence.codes.size()));
  for (const std::uint16_t code : sequence.codes) emit_word(code);
}

void image_writer::write_comments() {
  mark_offset(&defs_.comments.front());
  for (const comment_line& line : defs_.comments) {
    if (line.text) emit_text(*line.text);
    for (const std::uint8_t byte : image_format::comment_line_end) emit_byte(byte);
  }
  emit_byte(image_format::comment_terminator);
}

box_corner anchor_corner(std::int16_t position, std::int16_t column, std::int16_t row,
                         int item_count, int width) {
  int placed_row = row;
  switch (position >> 2) {
    case 0:
      placed_row = -1;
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
      placed_column = -1;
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
