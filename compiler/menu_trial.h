#pragma once

// One menu image at work in the driver core on the host, for kvr --try: the
// menu segment as the loader leaves it, the 80 x 25 text screen of an
// application that shows nothing, and the keystrokes the menus type, which
// that application reads at once.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "driver/driver_core.h"
#include "image/image_model.h"
#include "preview/screen.h"

namespace kvr {

class menu_trial {
 public:
  // `bytes` are the image's, `image` what the reader made of them; the menu
  // segment holds what the loader copies (the image and the save area).
  menu_trial(std::span<const std::uint8_t> bytes, const image_model::menu_image& image);
  menu_trial(const menu_trial&) = delete;
  menu_trial& operator=(const menu_trial&) = delete;

  driver::driver_core& core() { return core_; }
  const driver::driver_core& core() const { return core_; }

  // The keystrokes typed since the last call, in order.
  std::vector<std::uint16_t> take_typed();
  // The beeps since the last call.
  int take_beeps();

  // The screen as --preview draws a menu: the open menu's box where the
  // driver put it, in the video its cells have (the highlight in the
  // other), the rest outside it.
  screen shown() const;

 private:
  static bool type_key(void* context, std::uint16_t keystroke);
  static std::uint16_t read_cell(void* context, int column, int row);
  static void write_cell(void* context, int column, int row, std::uint16_t cell);
  static void beep(void* context);
  static bool text_mode(void* context);
  driver::driver_host host();

  const image_model::menu_image& image_;
  std::vector<std::uint8_t> segment_;
  std::array<std::uint16_t, screen_columns * screen_rows> cells_;
  std::vector<std::uint16_t> typed_;
  int beeps_ = 0;
  driver::driver_core core_;
};

// The blank cell of the application's screen: a space, light grey on black.
inline constexpr std::uint16_t blank_cell = 0x0720;

}  // namespace kvr
