#pragma once

// The 80 x 25 text screen with one menu box on it, as the resident driver
// would show it: the box's lines copied to its place, cut off where they
// pass an edge of the screen, blanks everywhere else.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image/menu_place.h"

namespace kvr {

inline constexpr int screen_columns = text_screen_columns;
inline constexpr int screen_rows = text_screen_rows;

// One menu as the image holds it.
struct menu_box {
  std::vector<std::string> lines;  // code page 437 bytes, all of the box's width
  int column = 0;                  // of the upper-left corner; may lie past an edge
  int row = 0;
  bool column_by_driver = false;  // the image leaves this axis to the driver
  bool row_by_driver = false;
  bool reverse_video = true;
};

// Reads the place bytes of a menu (the low 8 bits of signed values, 0xFF
// meaning "placed by the driver") and the image's reverse-video word.
menu_box menu_box_from_image(std::vector<std::string> lines, std::uint8_t column_byte,
                             std::uint8_t row_byte, std::uint16_t reverse_video_word);

int box_width(const menu_box& box);
int box_height(const menu_box& box);

struct screen_place {
  int column = 0;
  int row = 0;
};

// Where the box's upper-left corner goes (image/menu_place.h, which the
// driver places its menus with too).
screen_place place_of(const menu_box& box);

enum class cell_look : std::uint8_t { outside, box_normal, box_reverse };

struct screen_cell {
  std::uint8_t byte = ' ';
  cell_look look = cell_look::outside;
};

struct screen {
  std::array<screen_cell, screen_columns * screen_rows> cells;

  const screen_cell& at(int column, int row) const { return cells[row * screen_columns + column]; }
};

screen draw_menu(const menu_box& box);

}  // namespace kvr
