#include "preview/screen.h"

#include <algorithm>

#include "image/image_format.h"

namespace kvr {

namespace {

// An axis left to the driver is centred; a box larger than the screen (only
// a damaged image has one) then overhangs both edges.
int centred(int screen_size, int box_size) { return (screen_size - box_size) / 2; }

}  // namespace

menu_box menu_box_from_image(std::vector<std::string> lines, std::uint8_t column_byte,
                             std::uint8_t row_byte, std::uint16_t reverse_video_word) {
  menu_box box;
  box.lines = std::move(lines);
  box.column = static_cast<std::int8_t>(column_byte);
  box.row = static_cast<std::int8_t>(row_byte);
  box.column_by_driver = column_byte == image_format::unplaced;
  box.row_by_driver = row_byte == image_format::unplaced;
  box.reverse_video = reverse_video_word == 1;
  return box;
}

int box_width(const menu_box& box) {
  std::size_t width = 0;
  for (const std::string& line : box.lines) width = std::max(width, line.size());
  return static_cast<int>(width);
}

int box_height(const menu_box& box) { return static_cast<int>(box.lines.size()); }

screen_place place_of(const menu_box& box) {
  return {box.column_by_driver ? centred(screen_columns, box_width(box)) : box.column,
          box.row_by_driver ? centred(screen_rows, box_height(box)) : box.row};
}

screen draw_menu(const menu_box& box) {
  screen result;
  const screen_place place = place_of(box);
  const cell_look look = box.reverse_video ? cell_look::box_reverse : cell_look::box_normal;
  for (int line = 0; line < box_height(box); ++line) {
    const int row = place.row + line;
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
