#pragma once

// Test support: a stand-in menu program for tests of what reads a menu
// program's header words (the installer's space check) and nothing else.

#include <cstdint>
#include <string>

#include "image/image_format.h"

namespace test_support {

// `file` (at least as long as the loader and the image header) with the image
// header's max_menu_cells and total_size words set, little-endian.
inline std::string menu_program_with_words(std::string file, std::uint16_t max_menu_cells,
                                           std::uint16_t total_size) {
  const auto put_word = [&file](std::size_t offset, std::uint16_t value) {
    file.at(offset) = static_cast<char>(value & 0xFF);
    file.at(offset + 1) = static_cast<char>(value >> 8);
  };
  put_word(kvr::image_format::program_max_menu_cells, max_menu_cells);
  put_word(kvr::image_format::program_total_size, total_size);
  return file;
}

}  // namespace test_support
