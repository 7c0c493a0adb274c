#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvr {

// What the loader prints, byte for byte.
namespace loader_text {
inline const std::string banner = "KVR menu loader " PROGRAM_VERSION "\r\n";
inline const std::string empty_line = "\r\n";
inline const std::string optional_line = " bytes required to use optional video driver\r\n";
inline const std::string standard_line = " bytes required to use standard video driver\r\n";
inline const std::string menu_space_line = " bytes of menu space available\r\n";
inline const std::string m_option_line = " must be used with /m option\r\n";
inline const std::string not_found = "\r\nUnable to locate resident mouse driver.";
inline const std::string version_mismatch =
    "\r\n\r\nUnable to load menus: menu version does not\r\n"
    "match resident mouse driver version.\r\n";
inline const std::string space_exceeded =
    "\r\nUnable to load menus: menu size exceeds current\r\n"
    "resident mouse driver memory allocation.\r\n";

// A number as print_decimal prints it, followed by one of the lines above.
inline std::string figure(std::uint32_t number, const std::string& line) {
  return std::to_string(number) + line;
}
}  // namespace loader_text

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
