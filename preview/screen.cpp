/*
 * Turns a menu's lines and place bytes into a screen of cells. menu_box_from_image decodes each
 * axis into a value and a flag, place_of combines these with the box's size to find the corner,
 * and draw_menu copies the lines there byte by byte.
 */
#include "preview/screen.h"

#include <algorithm>

namespace kvr {

menu_box menu_box_from_image(std::vector<std::string> lines, std::uint8_t column_byte,
                             std::uint8_t row_byte, std::uint16_t reverse_video_word) {
  menu_box box;
  box.lines = std::move(lines);
  const menu_axis column = menu_axis_of(column_byte);
  const menu_axis row = menu_axis_of(row_byte);
  box.column = column.value;
  box.row = row.value;
  box.column_by_driver = column.by_driver;
  box.row_by_driver = row.by_driver;
  // Exactly 1 selects reverse video; any other word gives the normal look.
  box.reverse_video = reverse_video_word == 1;
  return box;
}

int box_width(const menu_box& box) {
  // The longest line counts, and a box without lines is 0 wide.
  std::size_t width = 0;
  for (const std::string& line : box.lines) width = std::max(width, line.size());
  return static_cast<int>(width);
}

int box_height(const menu_box& box) { return static_cast<int>(box.lines.size()); }

screen_place place_of(const menu_box& box) {
  return {menu_axis_place({box.column, box.column_by_driver}, screen_columns, box_width(box)),
          menu_axis_place({box.row, box.row_by_driver}, screen_rows, box_height(box))};
}

screen draw_menu(const menu_box& box) {
  screen result;
  const screen_place place = place_of(box);
  const cell_look look = box.reverse_video ? cell_look::box_reverse : cell_look::box_normal;
  for (int line = 0; line < box_height(box); ++line) {
    const int row = place.row + line;
    // Skipping instead of stopping matters at the top edge: with place.row at -2, the third line
    // still lands on row 0.
    if (row < 0 || row >= screen_rows) continue;
    const std::string& text = box.lines[line];
    for (int index = 0; index < static_cast<int>(text.size()); ++index) {
      const int column = place.column + index;
      if (column < 0 || column >= screen_columns) continue;
      result.cells[row * screen_columns + column] = {static_cast<std::uint8_t>(text[index]), look};
    }
  }
  return result;
}

}  // namespace kvr
