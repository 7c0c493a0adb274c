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
  const auto shades = test_support::shades_of_cell(picture, column, row, glyph_of(cell.byte));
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
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 400);
  for (int row = 0; row < screen_rows; ++row) {
    for (int column = 0; column < screen_columns; ++column) {
      expect_cell_shows(picture, shown, column, row);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, picture_per_video, testing::Values(0, 1), [](const auto& info) {
  return std::string(info.param == 1 ? "Reverse" : "Normal");
});

}  // namespace
}  // namespace kvr
