/*
 * Builds small PSF1 and PSF2 fonts in memory and checks what parse_psf_font and the lookups make
 * of them. The builders give fonts that parse when called with their defaults; the refusal test
 * passes other sizes or damages a copy, so that each case fails for one known reason.
 */
#include "preview/psf_font.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace kvr {
namespace {

using bytes = std::vector<std::uint8_t>;

// Low byte first, as the parser reads both formats.
void add_word16(bytes& out, std::uint32_t value) {
  out.push_back(value & 0xFF);
  out.push_back(value >> 8 & 0xFF);
}

void add_word32(bytes& out, std::uint32_t value) {
  add_word16(out, value & 0xFFFF);
  add_word16(out, value >> 16);
}

// Glyph g has every row equal to g, so a glyph's index shows in its rows.
void add_glyphs(bytes& out, int count, int height = 16) {
  for (int g = 0; g < count; ++g) out.insert(out.end(), height, static_cast<std::uint8_t>(g));
}

// 256 glyphs; glyph 0 is "A", glyph 1 "─" and then a sequence that repeats
// "A", glyph 2 U+FFFD, glyph 3 "A" again.
bytes psf1_font() {
  // Flag 0x02 announces a Unicode table; with 0x01 clear the parser expects 256 glyphs. The last
  // byte is the glyph height.
  bytes font = {0x36, 0x04, 0x02, 16};
  add_glyphs(font, 256);
  for (const std::uint32_t value : {0x41u, 0xFFFFu, 0x2500u, 0xFFFEu, 0x41u, 0x301u, 0xFFFFu,
                                    0xFFFDu, 0xFFFFu, 0x41u, 0xFFFFu}) {
    add_word16(font, value);
  }
  // The remaining glyphs get an empty entry, just the end marker.
  for (int g = 4; g < 256; ++g) add_word16(font, 0xFFFF);
  return font;
}

// Four glyphs of `height` rows and `width` columns; glyph 0 is "?", glyph 1
// "─", glyph 2 "é" and then the sequence "e" + combining acute.
bytes psf2_font(std::uint32_t width = 8, std::uint32_t height = 16) {
  bytes font = {0x72, 0xB5, 0x4A, 0x86};
  // These words fill offsets 4 to 28; the parser reads the header length at 8, the flags at 12,
  // the glyph count at 16, the glyph size at 20 and the width at 28. The size stays 16 for a width
  // of 9, so that case is refused by its width alone.
  for (const std::uint32_t word : {0u, 32u, 1u, 4u, height, height, width}) add_word32(font, word);
  add_glyphs(font, 4, height);
  // The last two FF bytes end glyph 2's entry and the empty entry of glyph 3.
  font.insert(font.end(),
              {'?', 0xFF, 0xE2, 0x94, 0x80, 0xFF, 0xC3, 0xA9, 0xFE, 'e', 0xCC, 0x81, 0xFF, 0xFF});
  return font;
}

TEST(psf_font, psf1_table_maps_single_characters_and_skips_sequences) {
  const auto font = parse_psf_font(psf1_font());
  ASSERT_TRUE(font);
  ASSERT_EQ(font->glyphs.size(), 256u);
  EXPECT_EQ(font->glyphs[7][15], 7);
  EXPECT_EQ(glyph_index_of(*font, U'A'), 0u) << "the first glyph listed wins";
  EXPECT_EQ(glyph_index_of(*font, U'\u2500'), 1u);
  EXPECT_EQ(glyph_index_of(*font, U'\u0301'), std::nullopt) << "part of a sequence";
  EXPECT_EQ(glyph_index_of(*font, U'B'), std::nullopt);
  EXPECT_EQ(replacement_glyph_index(*font), 2u);
}

TEST(psf_font, psf2_table_is_utf8_and_falls_back_to_the_question_mark) {
  const auto font = parse_psf_font(psf2_font());
  ASSERT_TRUE(font);
  ASSERT_EQ(font->glyphs.size(), 4u);
  EXPECT_EQ(glyph_index_of(*font, U'\u2500'), 1u);
  EXPECT_EQ(glyph_index_of(*font, U'\u00E9'), 2u);
  EXPECT_EQ(glyph_index_of(*font, U'e'), std::nullopt) << "part of a sequence";
  // Index 0 is a real result here, distinct from nothing.
  EXPECT_EQ(replacement_glyph_index(*font), 0u) << "no U+FFFD in the font";
}

TEST(psf_font, refuses_other_sizes_and_damaged_files) {
  bytes short_psf1 = psf1_font();
  // Room for 255 glyphs where the header promises 256.
  short_psf1.resize(4 + 255 * 16);
  bytes huge_header = psf2_font();
  // With bytes 8 and 11 changed, the header length 32 becomes 0x7F0000FF.
  huge_header[8] = 0xFF;
  huge_header[11] = 0x7F;
  bytes glyph_count_past_the_end = psf2_font();
  // The count becomes 0x10000004, more than the file has bytes.
  glyph_count_past_the_end[19] = 0x10;
  const std::pair<const char*, bytes> cases[] = {
      {"nothing", {}},
      {"PSF1 cut in its glyphs", short_psf1},
      {"PSF1 of 8 x 14", {0x36, 0x04, 0x00, 14}},
      {"PSF2 of 9 x 16", psf2_font(9, 16)},
      {"PSF2 of 8 x 32", psf2_font(8, 32)},
      {"PSF2 header past the end", huge_header},
      {"PSF2 glyphs past the end", glyph_count_past_the_end},
      {"no font", {'n', 'o', ' ', 'f', 'o', 'n', 't'}},
  };
  for (const auto& [name, font] : cases) EXPECT_FALSE(parse_psf_font(font)) << name;
}

TEST(psf_font, first_utf8_character) {
  EXPECT_EQ(first_utf8_character("A"), U'A');
  EXPECT_EQ(first_utf8_character("é"), U'\u00E9');
  EXPECT_EQ(first_utf8_character("─x"), U'\u2500');
  EXPECT_EQ(first_utf8_character(""), U'\0');
}

}  // namespace
}  // namespace kvr
