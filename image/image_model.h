#pragma once

// A menu image as the reader hands it out: every block with its offset and
// fields, references kept as the offsets they hold (0 for none). Blocks of
// each kind are in image order, which is source order.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/image_format.h"
#include "source/text_sink.h"

namespace kvr::image_model {

// An offset or word as messages and listings show it: 0x0045.
inline std::string hex_word(std::size_t value) {
  return "0x" + std::string(hexadecimal(value, 4).text());
}

// A number as messages and listings show it.
inline std::string decimal_text(std::int64_t value) { return std::string(decimal(value).text()); }

struct action_entry {
  std::uint8_t kind = 0;  // image_format::kind_button ... kind_keys
  std::uint16_t target = 0;
  std::uint8_t combination = 0;  // button entries only
};

struct action_block {
  std::uint16_t offset = 0;
  std::vector<action_entry> actions;
};

struct cursor_block {
  std::uint16_t offset = 0;
  std::uint16_t up = 0;
  std::uint16_t down = 0;
  std::uint16_t left = 0;
  std::uint16_t right = 0;
  std::int16_t x_sensitivity = 0;
  std::int16_t y_sensitivity = 0;
  std::int16_t x_hysteresis = 0;
  std::int16_t y_hysteresis = 0;
};

struct menu_block {
  std::uint16_t offset = 0;
  std::uint16_t width = 0;
  std::uint8_t column = image_format::unplaced;  // of the upper-left corner
  std::uint8_t row = image_format::unplaced;
  // The top line, one line per item, the bottom line: `width` bytes of code
  // page 437 each, as the driver copies them to the screen.
  std::vector<std::string> lines;
  std::uint16_t item_table = 0;
  std::vector<action_block> items;  // the exit item, if any, is the last
};

struct keystroke_block {
  std::uint16_t offset = 0;
  std::vector<std::uint16_t> codes;  // scan code high, character low
};

struct menu_image {
  std::array<std::uint16_t, image_format::option_words> options{};
  std::uint16_t total_size = 0;
  std::uint16_t comment_offset = 0;
  std::uint16_t image_end = 0;  // 0 when the source had no mouse definition
  std::array<std::uint16_t, image_format::mouse_entries> mouse_table{};
  std::vector<cursor_block> cursors;
  std::vector<action_block> buttons;
  std::vector<menu_block> menus;
  std::vector<keystroke_block> keystrokes;
  // The texts of the comment lines, without CR LF and the closing "$".
  std::vector<std::string> comments;
  std::size_t length = 0;  // bytes of image; the save area starts here

  bool has_mouse() const { return image_end != 0; }
  bool reverse_video() const { return options[6] != 0; }
  std::uint16_t max_menu_cells() const { return options[19]; }
};

// What the reader found wrong: where, and what it expected there.
struct read_error {
  std::size_t offset = 0;  // in the file that was read
  std::string message;
};

struct read_result {
  std::optional<menu_image> image;
  std::optional<read_error> error;  // set exactly when `image` is not
  std::size_t image_start = 0;      // in the file: 0 for a bare image, else the loader's length
};

}  // namespace kvr::image_model
