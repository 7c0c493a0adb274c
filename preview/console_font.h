#pragma once

// The 8 x 16 glyphs of a VGA-style console font for the 256 code page 437
// bytes, made at build time from a Debian console font. Row 0 is the top;
// the high bit of a row is the leftmost pixel.

#include <array>
#include <cstdint>

namespace kvr {

inline constexpr int glyph_width = 8;
inline constexpr int glyph_height = 16;

using glyph = std::array<std::uint8_t, glyph_height>;

const glyph& glyph_of(std::uint8_t byte);

// What the font shows for a character it lacks; bytes whose character is
// not in the font have this glyph.
const glyph& replacement_glyph();

}  // namespace kvr
