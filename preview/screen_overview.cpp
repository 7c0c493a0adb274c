/*
 * Draws each screen and its caption as a full-size tile, then averages that tile into its place in
 * one grid. layout_overview derives the columns, rows, shrink and size from the count alone, and
 * overview_pixels uses that one result both to size the grid and to place the tiles. With no
 * screens the layout has 0 columns, but then the loop that divides by them does not run.
 */
#include "preview/screen_overview.h"

namespace kvr {

namespace {

static_assert(tile_width % 8 == 0 && tile_height % 8 == 0, "every shrink divides a tile");

constexpr std::uint8_t caption_shade = 0x00;

grey_pixels full_tile(const screen& shown, const std::string& caption) {
  grey_pixels tile{tile_width, tile_height,
                   std::vector<std::uint8_t>(tile_width * tile_height, overview_frame_shade)};
  // A tile is 728 pixels wide, so draw_text stops after 80 characters of a long caption.
  draw_text(tile, overview_frame, overview_frame, caption, caption_shade, overview_frame_shade);
  draw_screen(tile, overview_frame, overview_frame + cell_height, shown);
  return tile;
}

// Puts the tile, shrunk, with its upper-left corner at (x, y) of the grid.
void paste_shrunk(grey_pixels& grid, int x, int y, const grey_pixels& tile, int shrink) {
  const int area = shrink * shrink;
  for (int ty = 0; ty < tile.height / shrink; ++ty) {
    std::uint8_t* out = grid.row(y + ty) + x;
    for (int tx = 0; tx < tile.width / shrink; ++tx) {
      int sum = 0;
      for (int dy = 0; dy < shrink; ++dy) {
        const std::uint8_t* in = tile.row(ty * shrink + dy) + tx * shrink;
        for (int dx = 0; dx < shrink; ++dx) sum += in[dx];
      }
      // Half the area is added to round to nearest: with a shrink of 2, a sum of 510 gives 512 / 4
      // = 128.
      out[tx] = static_cast<std::uint8_t>((sum + area / 2) / area);
    }
  }
}

}  // namespace

overview_layout layout_overview(std::size_t count) {
  overview_layout layout;
  if (count == 0) return layout;
  // The smallest square that holds them all, counted in whole numbers: kvr
  // needs no floating-point library for it.
  while (static_cast<std::size_t>(layout.columns) * layout.columns < count) ++layout.columns;
  // Rounds up: 10 menus in 4 columns need 13 / 4 = 3 rows.
  layout.rows = static_cast<int>((count + layout.columns - 1) / layout.columns);
  // For 122 menus, 12 columns make 8736 pixels, so the shrink goes to 2 and the width to 4368.
  while (layout.shrink < 8 && layout.columns * tile_width / layout.shrink > overview_width_limit) {
    layout.shrink *= 2;
  }
  layout.width = layout.columns * (tile_width / layout.shrink);
  layout.height = layout.rows * (tile_height / layout.shrink);
  return layout;
}

grey_pixels overview_pixels(std::span<const screen> screens,
                            std::span<const std::string> captions) {
  const overview_layout layout = layout_overview(screens.size());
  grey_pixels grid{layout.width, layout.height,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(layout.width) * layout.height,
                                             overview_frame_shade)};
  for (std::size_t i = 0; i < screens.size(); ++i) {
    // Made anew for each screen, so only one full-size tile is held at a time.
    const grey_pixels tile =
        full_tile(screens[i], i < captions.size() ? captions[i] : std::string());
    const int column = static_cast<int>(i) % layout.columns;
    const int row = static_cast<int>(i) / layout.columns;
    paste_shrunk(grid, column * (tile_width / layout.shrink), row * (tile_height / layout.shrink),
                 tile, layout.shrink);
  }
  return grid;
}

}  // namespace kvr
