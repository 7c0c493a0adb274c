/*
 * Checks frame_line byte by byte on odd and even widths, with a missing and an empty text, and on
 * a line of one character.
 */
#include "image/menu_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace kvr {
namespace {

// The '?' filler is in no expected line, so a cell that frame_line leaves unwritten makes the
// comparison fail.
std::string framed(std::optional<std::string_view> text, int width, frame_style style) {
  std::string line(static_cast<std::size_t>(width), '?');
  frame_line(line, text, style);
  return line;
}

TEST(frame_line, centres_text_between_blanks) {
  EXPECT_EQ(framed("T", 15, frame_style::top),
            "\xDA\xC4\xC4\xC4\xC4\xC4 T \xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(framed("T", 16, frame_style::top).substr(7, 3), " T ");  // odd text, even width
  EXPECT_EQ(framed("BB", 15, frame_style::item), "\xB3     BB      \xB3");
  EXPECT_EQ(framed(std::nullopt, 5, frame_style::bottom), "\xC0\xC4\xC4\xC4\xD9");
  EXPECT_EQ(framed("", 6, frame_style::top), "\xDA\xC4  \xC4\xBF");
  EXPECT_EQ(framed(std::nullopt, 1, frame_style::top), "\xDA");
}

}  // namespace
}  // namespace kvr
