#pragma once

// Test support: a menu source whose image has an exact length.

#include <cstddef>
#include <string>
#include <vector>

namespace test_support {

struct sized_menu_source {
  std::string source;
  // The comment block as the loader prints it: every line with CR LF.
  std::string printed_comments;
};

// A source of nothing but comment lines whose image is `image_length` bytes
// (at least 65): the 62-byte header, then every line with CR LF, then "$".
// Each line starts with its number, so a damaged line shows where it was.
inline sized_menu_source menu_source_of_image_length(std::size_t image_length) {
  constexpr std::size_t header_and_dollar = 62 + 1;
  constexpr std::size_t full_line = 78;  // 80 bytes with CR LF
  std::size_t left = image_length - header_and_dollar;
  std::vector<std::size_t> lengths;
  while (left > 0) {
    // Never leave 1 byte: a line takes at least 2 (an empty line is CR LF).
    std::size_t take = left <= full_line + 2 ? left : full_line + 2;
    if (left - take == 1) take -= 1;
    lengths.push_back(take - 2);
    left -= take;
  }
  sized_menu_source result;
  for (std::size_t line = 0; line < lengths.size(); ++line) {
    std::string text = std::to_string(line + 1) + " ";
    while (text.size() < lengths[line]) text += static_cast<char>('a' + text.size() % 26);
    text.resize(lengths[line]);
    result.source += "comment ('" + text + "')\n";
    result.printed_comments += text + "\r\n";
  }
  return result;
}

}  // namespace test_support
