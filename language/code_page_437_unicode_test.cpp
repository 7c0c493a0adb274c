#include "language/code_page_437_unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace kvr {
namespace {

// Every byte but 00h (shown as a blank, as 20h is) comes back from its
// character: no two bytes share one, so a text survives the trip to UTF-8.
TEST(code_page_437, every_byte_comes_back_from_its_character) {
  for (int byte = 1; byte < 256; ++byte) {
    const std::optional<utf8_character> shown = decode_utf8(code_page_437[byte]);
    ASSERT_TRUE(shown) << byte;
    EXPECT_EQ(shown->length, code_page_437[byte].size()) << byte;
    EXPECT_EQ(code_page_437_byte(shown->code), byte) << byte;
  }
  EXPECT_EQ(code_page_437_byte(U'\u20AC'), std::nullopt);  // the euro came later
  EXPECT_EQ(code_page_437_byte(U'\U0001F600'), std::nullopt);
}

TEST(code_page_437, utf8_is_decoded_only_when_well_formed) {
  struct row {
    std::string text;
    char32_t code;  // 0: not well-formed
    std::size_t length;
  };
  const row rows[] = {
      {"A", U'A', 1},
      {"\xC3\xA9x", U'\u00E9', 2},
      {"\xE2\x94\x8C", U'\u250C', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xA9", 0, 0},          // a continuation byte alone
      {"\xC3", 0, 0},          // cut short
      {"\xC3x", 0, 0},         // not continued
      {"\xC0\x80", 0, 0},      // overlong NUL
      {"\xE0\x80\xAF", 0, 0},  // overlong "/"
      {"\xED\xA0\x80", 0, 0},  // the first surrogate and the last
      {"\xED\xBF\xBF", 0, 0},
      {"\xED\x9F\xBF", U'\uD7FF', 3},  // and the characters either side
      {"\xEE\x80\x80", U'\uE000', 3},
      {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xFF", 0, 0},
      {"", 0, 0},
  };
  for (const row& r : rows) {
    const std::optional<utf8_character> decoded = decode_utf8(r.text);
    if (r.code == 0) {
      EXPECT_FALSE(decoded) << testing::PrintToString(r.text);
      continue;
    }
    ASSERT_TRUE(decoded) << testing::PrintToString(r.text);
    EXPECT_EQ(decoded->code, r.code);
    EXPECT_EQ(decoded->length, r.length);
  }
}

}  // namespace
}  // namespace kvr
