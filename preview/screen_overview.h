#pragma once

// Every screen of a program in one picture: a grid of tiles in order, row by
// row, each tile a screen under a caption line, framed. A grid too wide to
// view and hold whole is shrunk by a whole factor.

#include <span>
#include <string>

#include "preview/screen.h"
#include "preview/screen_picture.h"

namespace kvr {

inline constexpr int overview_frame = 4;  // pixels around each tile's content
inline constexpr int tile_width = picture_width + 2 * overview_frame;
inline constexpr int tile_height = cell_height + picture_height + 2 * overview_frame;
// The widest picture drawn at full size; a wider grid is shrunk.
inline constexpr int overview_width_limit = 8192;
inline constexpr std::uint8_t overview_frame_shade = 0x80;

struct overview_layout {
  int columns = 0;
  int rows = 0;
  int shrink = 1;  // 1, 2, 4 or 8: each divides the tile's sides
  int width = 0;
  int height = 0;
};

// As square a grid as the count allows; the smallest shrink that keeps it
// within overview_width_limit, 8 at most.
overview_layout layout_overview(std::size_t count);

// The tiles of the screens with their captions (code page 437 bytes), the
// same number of each. A tile at full size shows its caption at
// (overview_frame, overview_frame) and its screen's pixels, exactly as
// screen_pixels draws them, at (overview_frame, overview_frame + cell_height);
// a shrunk tile shows the rounded mean of each square of pixels.
grey_pixels overview_pixels(std::span<const screen> screens, std::span<const std::string> captions);

}  // namespace kvr
