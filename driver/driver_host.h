#pragma once

// What the driver core needs of the machine around it (driver/driver_core.h).

#include <cstdint>

namespace kvr::driver {

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;

// The mouse table's button masks.
inline constexpr std::uint8_t button_right = 1;
inline constexpr std::uint8_t button_middle = 2;
inline constexpr std::uint8_t button_left = 4;

// What the core needs of the machine around it. Every call is short and
// never blocks: the DOS driver calls the core from its interrupt handlers.
// type_key, read_cell and write_cell are required; beep and text_mode may be
// left null (no sound; always a text mode). The core names only cells of the
// 80 x 25 screen.
struct driver_host {
  void* context = nullptr;
  // One keystroke into the keyboard buffer (character code in the low byte,
  // scan code in the high byte); false when the buffer is full.
  bool (*type_key)(void* context, std::uint16_t keystroke) = nullptr;
  // A cell of the 80 x 25 text screen: the character in the low byte, the
  // attribute in the high byte.
  std::uint16_t (*read_cell)(void* context, int column, int row) = nullptr;
  void (*write_cell)(void* context, int column, int row, std::uint16_t cell) = nullptr;
  void (*beep)(void* context) = nullptr;
  // False while the screen is in a graphics mode: no menu pops up then.
  bool (*text_mode)(void* context) = nullptr;
};

}  // namespace kvr::driver
