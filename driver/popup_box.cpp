/*
 * Draws a menu box over the text screen, moves its highlight and puts the old cells back. open()
 * checks the menu block and clips the box to the screen; paint() then walks the clipped part to
 * open, close or redraw a line. Closing finds the saved cells by repeating the walk that saved
 * them, so the clipping and the end of the image must not change in between. Block offset 0 means
 * that no box is open.
 */
#include "driver/popup_box.h"

#include "image/menu_place.h"

namespace kvr::driver {

namespace {

// Offsets in a menu block.
constexpr std::uint32_t item_count = 0;
constexpr std::uint32_t item_table = 4;
constexpr std::uint32_t line_count = 6;
constexpr std::uint32_t width = 8;
constexpr std::uint32_t column_byte = 10;
constexpr std::uint32_t row_byte = 11;
constexpr std::uint32_t lines = 12;

// The part [first, end) of a box's lines (or of a line's indexes) that lies on
// a screen of `screen` lines (or columns), for a box of `size` placed at `place`.
struct span {
  std::uint16_t first, end;
};
// A box of 10 columns at -3 on a screen of 80 shows its columns [3, 10); at 75 it shows [0, 5).
span on_screen(std::int32_t place, std::int32_t size, std::int32_t screen) {
  const std::int32_t first = place < 0 ? -place : 0;
  std::int32_t end = screen - place < size ? screen - place : size;
  // A box wholly past an edge would end before it starts: at 85, `end` is -5. Raising it to
  // `first` makes the span empty and keeps the casts from wrapping.
  if (end < first) end = first;
  return {static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(end)};
}

}  // namespace

bool popup_box::open(menu_segment& segment, const driver_host& host, std::uint16_t block) {
  const std::uint8_t* head = segment.at(block, lines);
  if (head == nullptr) return false;
  const std::uint16_t items = menu_segment::word_of(head + item_count);
  const std::uint16_t line_total = menu_segment::word_of(head + line_count);
  const std::uint16_t line_width = menu_segment::word_of(head + width);
  const std::uint16_t table = menu_segment::word_of(head + item_table);
  // The two extra lines are the borders above and below the items. The text size is multiplied in
  // 32 bits, as two words can give a product above 65535.
  if (items == 0 || line_total != items + 2u || line_width == 0 ||
      !segment.at(block + lines, std::uint32_t{line_total} * line_width) ||
      !segment.at(table, 2u * items)) {
    segment.mark_damaged();
    return false;
  }
  const menu_screen_place corner =
      menu_place(head[column_byte], head[row_byte], line_width, line_total);
  column_ = static_cast<std::int16_t>(corner.column);
  row_ = static_cast<std::int16_t>(corner.row);
  const span rows = on_screen(row_, line_total, text_screen_rows);
  const span columns = on_screen(column_, line_width, text_screen_columns);
  first_line_ = rows.first;
  end_line_ = rows.end;
  first_index_ = columns.first;
  end_index_ = columns.end;
  const std::uint32_t cells =
      static_cast<std::uint32_t>(rows.end - rows.first) * (columns.end - columns.first);
  // Tested before anything is drawn: save() silently drops an index past the save area, and
  // closing would then write 0 to that cell.
  if (cells > segment.save_cells()) {
    segment.mark_damaged();
    return false;
  }
  // These fields must be set before paint(), which reads them.
  block_ = block;
  items_ = items;
  width_ = line_width;
  item_table_ = table;
  highlight_ = 0;
  reverse_ = segment.flag(header::reverse_video);
  paint(segment, host, painting::open);
  return true;
}

void popup_box::close(menu_segment& segment, const driver_host& host) {
  if (!is_open()) return;
  paint(segment, host, painting::close);
  block_ = 0;
}

void popup_box::paint(menu_segment& segment, const driver_host& host, painting what,
                      std::uint16_t only) const {
  // Without the text nothing is drawn, but cells are still saved and put back.
  const std::uint8_t* text = segment.at(block_ + lines, std::uint32_t{items_ + 2u} * width_);
  const std::uint8_t box = reverse_ ? reverse_attribute : normal_attribute;
  const std::uint8_t lit = reverse_ ? normal_attribute : reverse_attribute;
  std::uint32_t index = 0;
  for (std::uint16_t line = first_line_; line < end_line_; ++line) {
    const bool highlighted = line == highlight_ + 1;
    // `index` advances for each cell visited, drawn or not; with 5 columns on the screen, the
    // second line starts at index 5.
    for (std::uint16_t at = first_index_; at < end_index_; ++at, ++index) {
      const int column = column_ + at;
      const int row = row_ + line;
      if (what == painting::close) {
        host.write_cell(host.context, column, row, segment.saved(index));
        continue;
      }
      if (what == painting::open) segment.save(index, host.read_cell(host.context, column, row));
      if ((what == painting::line && line != only) || text == nullptr) continue;
      // The highlight lies between the borders.
      const bool inside = highlighted && at > 0 && at < width_ - 1;
      const std::uint8_t character = text[std::uint32_t{line} * width_ + at];
      host.write_cell(host.context, column, row,
                      static_cast<std::uint16_t>((inside ? lit : box) << 8 | character));
    }
  }
}

void popup_box::move(menu_segment& segment, const driver_host& host, std::int32_t steps) {
  if (!is_open() || steps == 0) return;
  std::int32_t target = highlight_ + steps;
  if (target < 0) target = 0;
  if (target >= items_) target = items_ - 1;
  if (target == highlight_) return;
  const std::uint16_t old_line = highlight_ + 1;
  highlight_ = static_cast<std::uint16_t>(target);
  // highlight_ has already moved on, so this draws the old line unlit.
  paint(segment, host, painting::line, old_line);
  paint(segment, host, painting::line, highlight_ + 1);
}

std::uint16_t popup_box::chosen_actions(menu_segment& segment) const {
  // Each item has one word in the table: item 2 of a table at 0100h is read at 0104h.
  return segment.word(item_table_ + 2u * highlight_);
}

}  // namespace kvr::driver
