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

std::int32_t larger(std::int32_t a, std::int32_t b) { return a > b ? a : b; }
std::int32_t smaller(std::int32_t a, std::int32_t b) { return a < b ? a : b; }

}  // namespace

std::uint32_t popup_box::visible_part::cells() const {
  if (end_line <= first_line || end_index <= first_index) return 0;
  return static_cast<std::uint32_t>((end_line - first_line) * (end_index - first_index));
}

popup_box::visible_part popup_box::visible() const {
  return {larger(0, -row_), smaller(items_ + 2, text_screen_rows - row_), larger(0, -column_),
          smaller(width_, text_screen_columns - column_)};
}

bool popup_box::open(menu_segment& segment, const driver_host& host, std::uint16_t block) {
  const std::uint16_t items = segment.word(block + item_count);
  const std::uint16_t line_total = segment.word(block + line_count);
  const std::uint16_t line_width = segment.word(block + width);
  const std::uint16_t table = segment.word(block + item_table);
  if (segment.damaged()) return false;
  if (items == 0 || line_total != items + 2u || line_width == 0 ||
      !segment.holds(block + lines, std::uint32_t{line_total} * line_width) ||
      !segment.holds(table, 2u * items)) {
    segment.mark_damaged();
    return false;
  }
  const menu_screen_place corner = menu_place(
      segment.byte(block + column_byte), segment.byte(block + row_byte), line_width, line_total);
  block_ = block;
  items_ = items;
  width_ = line_width;
  item_table_ = table;
  column_ = corner.column;
  row_ = corner.row;
  highlight_ = 0;
  reverse_ = segment.flag(header::reverse_video);

  const visible_part part = visible();
  if (part.cells() > segment.save_cells()) {
    block_ = 0;
    segment.mark_damaged();
    return false;
  }
  std::uint32_t index = 0;
  for (std::int32_t line = part.first_line; line < part.end_line; ++line) {
    for (std::int32_t at = part.first_index; at < part.end_index; ++at) {
      segment.save(index++, host.read_cell(host.context, column_ + at, row_ + line));
    }
  }
  for (std::int32_t line = part.first_line; line < part.end_line; ++line) {
    draw_line(segment, host, line);
  }
  return true;
}

void popup_box::close(menu_segment& segment, const driver_host& host) {
  if (!is_open()) return;
  const visible_part part = visible();
  std::uint32_t index = 0;
  for (std::int32_t line = part.first_line; line < part.end_line; ++line) {
    for (std::int32_t at = part.first_index; at < part.end_index; ++at) {
      host.write_cell(host.context, column_ + at, row_ + line, segment.saved(index++));
    }
  }
  block_ = 0;
}

void popup_box::draw_line(menu_segment& segment, const driver_host& host, std::int32_t line) const {
  const visible_part part = visible();
  if (line < part.first_line || line >= part.end_line) return;
  const std::uint8_t box = reverse_ ? reverse_attribute : normal_attribute;
  const std::uint8_t lit = reverse_ ? normal_attribute : reverse_attribute;
  const bool highlighted = line == highlight_ + 1;
  const std::uint32_t first = block_ + lines + static_cast<std::uint32_t>(line) * width_;
  for (std::int32_t at = part.first_index; at < part.end_index; ++at) {
    // The highlight lies between the borders.
    const bool inside = highlighted && at > 0 && at < width_ - 1;
    const std::uint8_t attribute = inside ? lit : box;
    host.write_cell(host.context, column_ + at, row_ + line,
                    static_cast<std::uint16_t>(attribute << 8 | segment.byte(first + at)));
  }
}

void popup_box::move(menu_segment& segment, const driver_host& host, std::int32_t steps) {
  if (!is_open() || steps == 0) return;
  std::int32_t target = highlight_ + steps;
  if (target < 0) target = 0;
  if (target >= items_) target = items_ - 1;
  if (target == highlight_) return;
  const std::int32_t old_line = highlight_ + 1;
  highlight_ = static_cast<std::uint16_t>(target);
  draw_line(segment, host, old_line);
  draw_line(segment, host, highlight_ + 1);
}

std::uint16_t popup_box::chosen_actions(menu_segment& segment) const {
  return segment.word(item_table_ + 2u * highlight_);
}

}  // namespace kvr::driver
