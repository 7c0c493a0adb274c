#pragma once

// The menu image and the menu program around it, as data: every offset, size
// and fixed value of the format. Constants only, so that programs which merely
// read a menu program (the installer) can include it without linking anything.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kvr::image_format {

// A menu program is the loader followed by the image. DOS loads a .COM
// program at 0x100, so the image lies at 0x670 in the loader's memory.
inline constexpr std::size_t loader_length = 0x570;
inline constexpr std::uint16_t program_origin = 0x100;
inline constexpr std::uint16_t image_load_offset = program_origin + loader_length;

// Offsets and sizes in an image are 16-bit words; a reference of 0 is "none".
inline constexpr std::uint32_t max_image_size = 0xFFFF;

// Image header: the option block's twenty words (the first two of them the
// marker and the version, which the compiler's default options hold), then
// the references.
inline constexpr std::size_t option_words = 20;
inline constexpr std::size_t reserved_offset = 0x1C;  // five words, always 0
inline constexpr std::size_t reserved_words = 5;
inline constexpr std::size_t max_menu_cells_offset = 0x26;
inline constexpr std::size_t total_size_offset = 0x28;
inline constexpr std::size_t comment_offset_offset = 0x2A;
inline constexpr std::size_t image_end_offset = 0x2C;
inline constexpr std::size_t mouse_table_offset = 0x2E;
inline constexpr std::size_t mouse_entries = 8;  // indexed by button mask; 0 is the cursor
inline constexpr std::size_t header_size = 0x3E;

// Where the installer finds the two header words in a menu program file.
inline constexpr std::size_t program_max_menu_cells = loader_length + max_menu_cells_offset;
inline constexpr std::size_t program_total_size = loader_length + total_size_offset;

// Cursor block: four keystroke references (up, down, left, right), then the
// four values, never 0.
inline constexpr std::size_t cursor_block_size = 16;
inline constexpr std::size_t cursor_directions = 4;
inline constexpr std::size_t cursor_values_offset = 8;

// Action block: a count byte, then entries of a kind byte and a target word;
// a button entry adds its combination byte.
inline constexpr std::size_t action_entry_size = 3;
inline constexpr std::size_t button_entry_size = 4;
inline constexpr std::uint8_t kind_button = 1;
inline constexpr std::uint8_t kind_cursor = 2;
inline constexpr std::uint8_t kind_menu = 3;
inline constexpr std::uint8_t kind_keys = 4;
inline constexpr std::uint8_t max_combination = 14;  // 2 × the mask of all three buttons

// Menu block: six header fields, then (items + 2) lines of `width` bytes, the
// item table (one reference per item) and the items' action blocks.
inline constexpr std::size_t menu_item_count = 0;
inline constexpr std::size_t menu_constant = 2;  // holds menu_constant_value
inline constexpr std::uint16_t menu_constant_value = 1;
inline constexpr std::size_t menu_item_table = 4;
inline constexpr std::size_t menu_line_count = 6;
inline constexpr std::size_t menu_width = 8;
inline constexpr std::size_t menu_column = 10;
inline constexpr std::size_t menu_row = 11;
inline constexpr std::size_t menu_block_header_size = 12;
// A column or row with no fixed place: the resident driver places the box on that axis.
inline constexpr std::uint8_t unplaced = 0xFF;

// Keystroke block: a count byte, then that many keystroke words (at most as
// many as a sequence of the language holds).

// Comment block: each line's text and CR LF, then "$" for DOS function 09h.
inline constexpr std::array<std::uint8_t, 2> comment_line_end{0x0D, 0x0A};
inline constexpr std::uint8_t comment_terminator = '$';

// Menu lines: code page 437 single-line box drawing.
struct frame_characters {
  std::uint8_t left;
  std::uint8_t fill;
  std::uint8_t right;
};
inline constexpr frame_characters top_frame{0xDA, 0xC4, 0xBF};
inline constexpr frame_characters item_frame{0xB3, 0x20, 0xB3};
inline constexpr frame_characters bottom_frame{0xC0, 0xC4, 0xD9};

}  // namespace kvr::image_format
