/*
 * Walks the screen row by row, turning cells into characters and, for a terminal, writing an
 * escape sequence only where the look changes.
 */
#include "preview/screen_text.h"

#include <string_view>

namespace kvr {

namespace {

// Each sequence starts with 0, a reset, so no attribute of the previous look carries over.
std::string_view attributes_of(cell_look look) {
  switch (look) {
    case cell_look::outside:
      return "\x1b[0;2m";
    case cell_look::box_normal:
      return "\x1b[0m";
    case cell_look::box_reverse:
      break;
  }
  return "\x1b[0;7m";
}

}  // namespace

std::string screen_text(const screen& shown, text_color color, text_charset charset) {
  std::string text;
  for (int row = 0; row < screen_rows; ++row) {
    for (int column = 0; column < screen_columns; ++column) {
      const screen_cell& cell = shown.at(column, row);
      if (color == text_color::terminal &&
          (column == 0 || cell.look != shown.at(column - 1, row).look)) {
        text += attributes_of(cell.look);
      }
      text += screen_character(cell.byte, charset);
    }
    if (color == text_color::terminal) text += "\x1b[0m";
    text += '\n';
  }
  return text;
}

}  // namespace kvr
