#pragma once

// Where a menu box stands on the 80 x 25 text screen. The preview draws it
// and the driver pops it up with these same functions, so that a menu shows
// where `kvr --preview` shows it. Freestanding: the driver core uses it.

#include <cstdint>

#include "image/image_format.h"

namespace kvr {

inline constexpr int text_screen_columns = 80;
inline constexpr int text_screen_rows = 25;

// One axis of a menu's upper-left corner as its byte in the image holds it:
// the low 8 bits of a signed value, 0xFF leaving the axis to the driver.
struct menu_axis {
  int value = 0;
  bool by_driver = false;
};

constexpr menu_axis menu_axis_of(std::uint8_t byte) {
  return {static_cast<std::int8_t>(byte), byte == image_format::unplaced};
}

// The corner's place on one axis; an axis left to the driver is centred, and
// a box larger than the screen (only a damaged image has one) then overhangs
// both edges. The place may lie past an edge: what passes it is cut off.
constexpr int menu_axis_place(menu_axis axis, int screen_size, int box_size) {
  return axis.by_driver ? (screen_size - box_size) / 2 : axis.value;
}

struct menu_screen_place {
  int column = 0;
  int row = 0;
};

constexpr menu_screen_place menu_place(std::uint8_t column_byte, std::uint8_t row_byte, int width,
                                       int height) {
  return {menu_axis_place(menu_axis_of(column_byte), text_screen_columns, width),
          menu_axis_place(menu_axis_of(row_byte), text_screen_rows, height)};
}

}  // namespace kvr
