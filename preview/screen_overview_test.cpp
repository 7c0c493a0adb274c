/*
 * Checks the grid's measures for chosen counts, then the pixels of whole pictures. Full-size tiles
 * are compared with what screen_pixels draws for the same screen, and shrunk tiles with a mean
 * worked out here from a full-size picture of one screen. numbered_screens supplies screens that
 * differ, so that a tile in the wrong place shows up, and tile_at cuts one tile out of a grid.
 */
#include "preview/screen_overview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/png_cells.h"

namespace kvr {
namespace {

TEST(layout_overview, square_grids_shrunk_only_when_too_wide) {
  struct layout_case {
    std::size_t count;
    int columns, rows, shrink;
  };
  // Several counts sit on both sides of a limit. 484 menus need 22 columns, 8008 pixels at half
  // size; 485 need 23, which makes 8372 and forces a shrink of 4. At 2400, 49 columns are still
  // 8918 pixels wide at a quarter, so 8 is used.
  const layout_case cases[] = {
      {1, 1, 1, 1},         {2, 2, 1, 1},     {3, 2, 2, 1},     {9, 3, 3, 1},
      {10, 4, 3, 1},        {121, 11, 11, 1},  // 11 x 728 = 8008 pixels: the widest at full size
      {122, 12, 11, 2},     {484, 22, 22, 2}, {485, 23, 22, 4}, {2400, 49, 49, 8},
      {20000, 142, 141, 8},  // more menus than an image holds: 8 at most
  };
  for (const layout_case& c : cases) {
    const overview_layout layout = layout_overview(c.count);
    EXPECT_EQ(layout.columns, c.columns) << c.count;
    EXPECT_EQ(layout.rows, c.rows) << c.count;
    EXPECT_EQ(layout.shrink, c.shrink) << c.count;
    EXPECT_EQ(layout.width, c.columns * tile_width / c.shrink) << c.count;
    EXPECT_EQ(layout.height, c.rows * tile_height / c.shrink) << c.count;
    // At a shrink of 8 the width is compared with itself, because a grid that large may pass the
    // limit.
    EXPECT_LE(layout.width, c.shrink < 8 ? overview_width_limit : layout.width) << c.count;
  }
}

// Screens that differ: a menu at a different place for each number.
std::vector<screen> numbered_screens(std::size_t count) {
  std::vector<screen> screens;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string text = "\xB3" + std::to_string(i) + "\xB3";
    // The border is 4 wide and 3 high, so columns 0 to 76 and rows 0 to 22 keep it on the 80 x 25
    // screen. These remainders also never reach 0xFF, which would leave the place to the driver.
    screens.push_back(draw_menu(menu_box_from_image({"\xDA\xC4\xC4\xBF", text, "\xC0\xC4\xC4\xD9"},
                                                    static_cast<std::uint8_t>(i % 77),
                                                    static_cast<std::uint8_t>(i % 23), 1)));
  }
  return screens;
}

// The tile's pixels at the given place, at the grid's own scale.
std::vector<std::uint8_t> tile_at(const grey_pixels& grid, const overview_layout& layout,
                                  std::size_t index) {
  // Exact divisions, since each shrink divides the tile's sides.
  const int width = tile_width / layout.shrink, height = tile_height / layout.shrink;
  const int x = static_cast<int>(index) % layout.columns * width;
  const int y = static_cast<int>(index) / layout.columns * height;
  std::vector<std::uint8_t> pixels;
  for (int line = 0; line < height; ++line) {
    const auto start = grid.values.begin() + static_cast<std::ptrdiff_t>(y + line) * grid.width + x;
    pixels.insert(pixels.end(), start, start + width);
  }
  return pixels;
}

TEST(overview_pixels, full_size_tiles_hold_the_caption_and_the_screen_exactly) {
  const std::vector<screen> screens = numbered_screens(3);
  const std::vector<std::string> captions = {"01-main", "02", "03-fkeys"};
  const grey_pixels grid = overview_pixels(screens, captions);
  // Three screens make a grid of 2 x 2, which leaves place 3 free for the last check.
  const overview_layout layout = layout_overview(3);
  ASSERT_EQ(grid.width, layout.width);
  ASSERT_EQ(grid.height, layout.height);
  const test_support::grey_picture picture{grid.width, grid.height, grid.values};
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const int x = static_cast<int>(i) % layout.columns * tile_width;
    const int y = static_cast<int>(i) / layout.columns * tile_height;
    for (std::size_t c = 0; c < captions[i].size(); ++c) {
      // Reads the caption back one cell at a time, 9 pixels apart, starting inside the frame.
      const auto shades =
          test_support::shades_at(picture, x + overview_frame + static_cast<int>(c) * cell_width,
                                  y + overview_frame, static_cast<std::uint8_t>(captions[i][c]));
      ASSERT_TRUE(shades) << captions[i] << ", character " << c;
      EXPECT_EQ(shades->background, overview_frame_shade) << captions[i];
      EXPECT_NE(shades->foreground, overview_frame_shade) << captions[i];
    }
    const grey_pixels alone = screen_pixels(screens[i]);
    for (int line = 0; line < picture_height; ++line) {
      // Skips the frame and the caption line to reach the screen's own pixels. Lines lie
      // grid.width apart in the grid but picture_width apart in the lone picture, so they are
      // compared one by one.
      const auto start =
          grid.values.begin() +
          static_cast<std::ptrdiff_t>(y + overview_frame + cell_height + line) * grid.width + x +
          overview_frame;
      ASSERT_TRUE(
          std::equal(start, start + picture_width, alone.values.begin() + line * picture_width))
          << "tile " << i << ", line " << line;
    }
  }
  const std::vector<std::uint8_t> empty = tile_at(grid, layout, 3);
  EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](std::uint8_t pixel) {
    return pixel == overview_frame_shade;
  })) << "the place after the last screen stays empty";
}

TEST(overview_pixels, shrunk_tiles_are_the_rounded_mean_of_their_squares) {
  // The smallest count that is shrunk, as 121 still fits at full size.
  const std::vector<screen> screens = numbered_screens(122);
  const std::vector<std::string> captions(screens.size(), "caption");
  const grey_pixels grid = overview_pixels(screens, captions);
  const overview_layout layout = layout_overview(screens.size());
  ASSERT_EQ(layout.shrink, 2);
  ASSERT_EQ(grid.width, layout.width);
  // The first tile, one from the middle and the last, which stands in column 1 of row 10.
  for (const std::size_t i : {std::size_t{0}, std::size_t{57}, std::size_t{121}}) {
    // The same screen and caption alone in a grid of one, at full size.
    const grey_pixels full = overview_pixels({&screens[i], 1}, {&captions[i], 1});
    const std::vector<std::uint8_t> shrunk = tile_at(grid, layout, i);
    const int width = tile_width / 2;
    for (int y = 0; y < tile_height / 2; ++y) {
      for (int x = 0; x < width; ++x) {
        const auto at = [&](int dx, int dy) {
          return int{full.values[static_cast<std::size_t>(2 * y + dy) * full.width + 2 * x + dx]};
        };
        // Adding 2, half of the four pixels, rounds to nearest as the shrinking code does.
        const int mean = (at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4;
        ASSERT_EQ(shrunk[static_cast<std::size_t>(y) * width + x], mean)
            << "tile " << i << ", pixel " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace kvr
