#pragma once

// Test support: menu sources compiled by the real compiler and driven by the
// driver core through an event script, on the simulated screen and keyboard.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/driver_pc_simulated.h"

namespace kvr {

// The bare image of a source (empty, with a test failure, when it does not compile).
std::vector<std::uint8_t> compiled_image(const std::string& source);

// The menu segment the loader would fill: the image, then its save area.
std::vector<std::uint8_t> menu_segment_of(const std::vector<std::uint8_t>& image);

// What the core showed at a `screen` event.
struct driver_snapshot {
  driver_pc_simulated::screen_cells cells{};
  std::uint16_t open_menu = 0;
  std::uint16_t highlight = 0;
  std::uint16_t cursor = 0;
  std::uint32_t line = 0;
};

struct driver_run_result {
  std::vector<std::uint16_t> keys;  // read by the application, in order
  std::vector<driver_snapshot> screens;
  driver_pc_simulated pc;  // as the run left it
  std::uint16_t waiting_keys = 0;
  bool idle = false;
  std::string error;  // of the script: "line N: message"
};

struct driver_run_settings {
  std::size_t buffer_capacity = 15;
  bool text_mode = true;
};

// Runs `script` over a segment. The application reads the keyboard buffer
// at every tick, before the core's tick, and at the end of the script.
driver_run_result run_driver(std::vector<std::uint8_t> segment, std::string_view script,
                             driver_run_settings settings = {});
// The same over the compiled source, its segment as the loader fills it.
driver_run_result run_source(const std::string& source, std::string_view script,
                             driver_run_settings settings = {});

// The keystrokes of a text of plain characters, as a menu source types them.
std::vector<std::uint16_t> keys_of(std::string_view characters);

// The screen rows of a snapshot's characters, for failure messages.
std::string screen_characters(const driver_pc_simulated::screen_cells& cells);

// Where the preview puts menu `index` of an image, and its cells' bytes; the
// driver must show the same.
struct previewed_menu {
  int column = 0;
  int row = 0;
  std::vector<std::string> lines;
  bool reverse_video = true;
};
previewed_menu preview_of(const std::vector<std::uint8_t>& image, std::size_t index);
// The offset of menu `index`'s block in an image.
std::uint16_t menu_offset(const std::vector<std::uint8_t>& image, std::size_t index);

// A button combination of the mouse table whose definition begins by popping
// up a menu: its mask, and the menu's index.
struct menu_button {
  std::uint8_t mask = 0;
  std::size_t menu = 0;
};
std::vector<menu_button> menu_buttons(const std::vector<std::uint8_t>& image);

}  // namespace kvr
