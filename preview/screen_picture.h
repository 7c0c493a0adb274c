#pragma once

// The screen as a picture, as VGA text mode shows it: 720 x 400 grey pixels,
// 80 x 25 cells of 9 x 16 pixels, each the console font's 8 x 16 glyph and
// a ninth column, in the colours of a VGA text screen.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "preview/screen.h"

namespace kvr {

inline constexpr int cell_width = 9;
inline constexpr int cell_height = 16;
inline constexpr int picture_width = screen_columns * cell_width;
inline constexpr int picture_height = screen_rows * cell_height;

// The ninth column of a cell: for the box-drawing bytes C0h to DFh it repeats
// the eighth, so that lines run on into the next cell; for every other byte
// it is blank.
bool ninth_column_lit(std::uint8_t byte, int glyph_row);

// One byte per pixel, row by row.
struct grey_pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> values;

  std::uint8_t* row(int y) { return values.data() + static_cast<std::size_t>(y) * width; }
  const std::uint8_t* row(int y) const {
    return values.data() + static_cast<std::size_t>(y) * width;
  }
};

// Draws the screen with its upper-left corner at (x, y) of `pixels`, which
// must have room for it.
void draw_screen(grey_pixels& pixels, int x, int y, const screen& shown);

// Draws code page 437 text in the given shades at (x, y), one cell per byte,
// as far as `pixels` has room.
void draw_text(grey_pixels& pixels, int x, int y, std::string_view text, std::uint8_t foreground,
               std::uint8_t background);

// The screen as a picture of picture_width x picture_height pixels.
grey_pixels screen_pixels(const screen& shown);

// Pixels as a PNG file; nothing when libpng cannot be loaded or fails.
std::optional<std::vector<std::uint8_t>> png_file(const grey_pixels& pixels);

// The screen as a PNG file.
std::optional<std::vector<std::uint8_t>> screen_png(const screen& shown);

}  // namespace kvr
