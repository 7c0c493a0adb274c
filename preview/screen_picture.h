#pragma once

// The screen as a picture: 640 x 400 grey pixels, each cell drawn with the
// console font's 8 x 16 glyph, in the colours of a VGA text screen.

#include <cstdint>
#include <optional>
#include <vector>

#include "preview/screen.h"

namespace kvr {

inline constexpr int picture_width = screen_columns * 8;
inline constexpr int picture_height = screen_rows * 16;

// One byte per pixel, row by row from the top.
std::vector<std::uint8_t> screen_pixels(const screen& shown);

// The pixels as a PNG file; nothing when libpng cannot be loaded or fails.
std::optional<std::vector<std::uint8_t>> screen_png(const screen& shown);

}  // namespace kvr
