#include "preview/screen_picture.h"

#include <gtest/gtest.h>

#include "preview/console_font.h"
#include "tests/support/png_cells.h"

namespace kvr {
namespace {

using test_support::grey_picture;

// Every byte value once, in reverse or normal video, on a box of 16 lines
// of 16 cells placed off the centre.
screen every_byte(std::uint16_t reverse_word) {
  std::vector<std::string> lines;
  for (int high = 0; high < 16; ++high) {
    std::string line;
    for (int low = 0; low < 16; ++low) line += static_cast<char>(high * 16 + low);
    lines.push_back(line);
  }
  return draw_menu(menu_box_from_image(lines, 50, 4, reverse_word));
}

// The cell shows the glyph of the byte that the screen holds there, light on
// dark, except in a reverse-video box, whose blanks are light too.
void expect_cell_shows(const grey_picture& picture, const screen& shown, int column, int row) {
  const screen_cell& cell = shown.at(column, row);
  const auto shades = test_support::shades_of_cell(picture, column, row, cell.byte);
  ASSERT_TRUE(shades) << "cell " << column << "," << row << " is not the glyph of byte "
                      << int{cell.byte};
  if (shades->background < 0) return;  // the solid block
  if (cell.look == cell_look::box_reverse) {
    EXPECT_GT(shades->background, 0) << "cell " << column << "," << row;
    if (shades->foreground >= 0) {
      EXPECT_LT(shades->foreground, shades->background) << "cell " << column << "," << row;
    }
  } else {
    EXPECT_EQ(shades->background, 0) << "cell " << column << "," << row;
    if (shades->foreground >= 0) {
      EXPECT_GT(shades->foreground, shades->background) << "cell " << column << "," << row;
    }
  }
}

class picture_per_video : public testing::TestWithParam<std::uint16_t> {};

TEST_P(picture_per_video, every_cell_shows_its_glyph) {
  const screen shown = every_byte(GetParam());
  const std::optional<std::vector<std::uint8_t>> file = screen_png(shown);
  ASSERT_TRUE(file);
  const grey_picture picture = test_support::read_png(*file);
  ASSERT_EQ(picture.width, 720);
  ASSERT_EQ(picture.height, 400);
  for (int row = 0; row < screen_rows; ++row) {
    for (int column = 0; column < screen_columns; ++column) {
      expect_cell_shows(picture, shown, column, row);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// VGA text mode draws 9 pixels a cell: box-drawing bytes from C0h to DFh
// repeat their eighth column, so that horizontal lines join; every other
// byte has a blank ninth column, also where its eighth is set.
TEST(ninth_column, repeats_the_eighth_for_c0_to_df_only) {
  struct ninth_case {
    std::uint8_t byte;
    bool joins;  // in the rows whose eighth column is set
  };
  const ninth_case cases[] = {
      {0xC4, true},   // ─
      {0xC0, true},   // └, the first of the range
      {0xDA, true},   // ┌
      {0xDB, true},   // █
      {0xBF, false},  // ┐ ends at its middle column: nothing to repeat
      {0xB3, false},  // │
      {0xB0, false},  // ░ has its eighth column set in some rows
      {0xE0, false},  // α, just past the range
      {'A', false},
  };
  for (const ninth_case& c : cases) {
    const glyph& shape = glyph_of(c.byte);
    const screen shown =
        draw_menu(menu_box_from_image({std::string(1, static_cast<char>(c.byte))}, 0, 0, 0));
    const grey_picture picture = test_support::read_png(*screen_png(shown));
    int eighth_set = 0;
    for (int y = 0; y < glyph_height; ++y) {
      const bool eighth = (shape[y] & 0x01) != 0;
      eighth_set += eighth;
      const std::uint8_t ninth = picture.pixels[y * picture.width + 8];
      const std::uint8_t eighth_pixel = picture.pixels[y * picture.width + 7];
      EXPECT_EQ(ninth, c.joins && eighth ? eighth_pixel : 0)
          << std::hex << int{c.byte} << ", row " << std::dec << y;
    }
    if (c.joins || c.byte == 0xB0) {
      EXPECT_GT(eighth_set, 0) << std::hex << int{c.byte} << ": a case that shows nothing";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, picture_per_video, testing::Values(0, 1), [](const auto& info) {
  return std::string(info.param == 1 ? "Reverse" : "Normal");
});

}  // namespace
}  // namespace kvr
