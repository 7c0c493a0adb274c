#pragma once

// Linux console fonts (PSF1 and PSF2) with their Unicode tables, read for
// the build-time maker of the glyph table. Only 8 x 16 fonts are taken.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "preview/console_font.h"

namespace kvr {

struct psf_font {
  std::vector<glyph> glyphs;
  // Characters of the Unicode table; the first glyph listed for one wins.
  std::unordered_map<char32_t, std::size_t> glyph_of_character;
};

// Nothing when the bytes are no PSF font of 8 x 16 glyphs or are cut short.
std::optional<psf_font> parse_psf_font(std::span<const std::uint8_t> bytes);

// The glyph the font lists for U+FFFD, else for "?".
std::optional<std::size_t> replacement_glyph_index(const psf_font& font);

// The glyph for a character: its own, or nothing when the font lacks it.
std::optional<std::size_t> glyph_index_of(const psf_font& font, char32_t character);

// The first character of a UTF-8 text.
char32_t first_utf8_character(std::string_view text);

}  // namespace kvr
