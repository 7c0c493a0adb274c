#include "preview/console_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace kvr {
namespace {

constexpr glyph blank{};

TEST(console_font, blank_is_empty_and_the_frame_bytes_draw_lines) {
  EXPECT_EQ(glyph_of(' '), blank);
  const glyph& horizontal = glyph_of(0xC4);
  EXPECT_TRUE(std::count(horizontal.begin(), horizontal.end(), 0xFF) >= 1)
      << "a horizontal line crosses the whole cell";
  const glyph& vertical = glyph_of(0xB3);
  EXPECT_NE(vertical[0], 0);
  EXPECT_TRUE(std::all_of(vertical.begin(), vertical.end(), [&](auto row) {
    return row == vertical[0];
  })) << "a vertical line runs through every row";
}

// Each printable ASCII character and each frame character has a glyph of
// its own: a table looked up by byte instead of by character would fail.
TEST(console_font, menu_characters_have_distinct_glyphs) {
  std::vector<std::uint8_t> bytes = {0xB3, 0xC4, 0xDA, 0xBF, 0xC0, 0xD9};
  for (int byte = 0x21; byte < 0x7F; ++byte) bytes.push_back(static_cast<std::uint8_t>(byte));
  std::map<glyph, std::uint8_t> seen;
  for (const std::uint8_t byte : bytes) {
    EXPECT_NE(glyph_of(byte), replacement_glyph()) << std::hex << int{byte};
    EXPECT_NE(glyph_of(byte), blank) << std::hex << int{byte};
    const auto [where, inserted] = seen.emplace(glyph_of(byte), byte);
    EXPECT_TRUE(inserted) << std::hex << int{byte} << " looks like " << int{where->second};
  }
}

TEST(console_font, replacement_glyph_is_visible) { EXPECT_NE(replacement_glyph(), blank); }

}  // namespace
}  // namespace kvr
