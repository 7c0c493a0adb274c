#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

// Where things stand in a menu image and in the menu program around it.
namespace image_layout {

inline constexpr std::size_t header_size = 0x3E;
inline constexpr std::size_t max_menu_cells_offset = 0x26;
inline constexpr std::size_t total_size_offset = 0x28;
inline constexpr std::size_t comment_offset_offset = 0x2A;
inline constexpr std::size_t image_end_offset = 0x2C;
inline constexpr std::size_t mouse_table_offset = 0x2E;
inline constexpr std::size_t cursor_block_size = 16;
inline constexpr std::size_t menu_block_header_size = 12;

// Offsets and sizes in an image are 16-bit words.
inline constexpr std::uint32_t max_image_size = 0xFFFF;

// DOS loads a .COM program at 0x100; the image follows the loader.
inline constexpr std::uint16_t program_origin = 0x100;
inline constexpr std::uint16_t image_load_offset = 0x670;

}  // namespace image_layout

}  // namespace kvr
