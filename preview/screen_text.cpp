#include "preview/screen_text.h"

#include <string_view>

#include "preview/code_page_437.h"

namespace kvr {

namespace {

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

void append_utf8(std::string& out, char32_t character) {
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | character >> 6);
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    // Every character of the code page lies below U+10000.
    out += static_cast<char>(0xE0 | character >> 12);
    out += static_cast<char>(0x80 | (character >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
}

}  // namespace

std::string screen_text(const screen& shown, text_color color) {
  std::string text;
  for (int row = 0; row < screen_rows; ++row) {
    for (int column = 0; column < screen_columns; ++column) {
      const screen_cell& cell = shown.at(column, row);
      if (color == text_color::terminal &&
          (column == 0 || cell.look != shown.at(column - 1, row).look)) {
        text += attributes_of(cell.look);
      }
      append_utf8(text, code_page_437[cell.byte]);
    }
    if (color == text_color::terminal) text += "\x1b[0m";
    text += '\n';
  }
  return text;
}

}  // namespace kvr
