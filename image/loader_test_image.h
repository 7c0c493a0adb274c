#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvr {

// The words of a menu image that the loader reads, for images made by hand.
struct test_image_words {
  std::uint16_t version = 0x0203;
  std::uint16_t max_menu_cells = 0;
  std::uint16_t total_size = 480;
  std::vector<std::string> comment_lines = {""};
};

// A menu image of total_size - 2 * max_menu_cells bytes: a header with these
// words, a run of numbered filler bytes that stand in for the blocks, and the
// comment block (each line + CR LF, then "$") at the end. Throws
// std::invalid_argument when header and comment do not fit in that length.
std::vector<std::uint8_t> make_test_image(const test_image_words& words);

}  // namespace kvr
