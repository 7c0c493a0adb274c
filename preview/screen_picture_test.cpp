#include "preview/screen_picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include "preview/console_font.h"

namespace kvr {
namespace {

struct decoded_picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> grey;
};

decoded_picture decode_png(const std::vector<std::uint8_t>& file) {
  png_image picture{};
  picture.version = PNG_IMAGE_VERSION;
  decoded_picture result;
  if (!png_image_begin_read_from_memory(&picture, file.data(), file.size())) return result;
  picture.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> grey(PNG_IMAGE_SIZE(picture));
  if (!png_image_finish_read(&picture, nullptr, grey.data(), 0, nullptr)) return result;
  result = {static_cast<int>(picture.width), static_cast<int>(picture.height), std::move(grey)};
  return result;
}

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

// Checks one cell of the picture against the glyph of the byte that the
// screen shows there: set bits in one colour, clear bits in another.
void expect_cell_shows(const decoded_picture& picture, const screen& shown, int column, int row) {
  const screen_cell& cell = shown.at(column, row);
  const glyph& shape = glyph_of(cell.byte);
  int foreground = -1, background = -1;
  for (int y = 0; y < glyph_height; ++y) {
    for (int x = 0; x < glyph_width; ++x) {
      const int pixel =
          picture.grey[(row * glyph_height + y) * picture.width + column * glyph_width + x];
      int& expected = (shape[y] & (0x80 >> x)) ? foreground : background;
      if (expected < 0) expected = pixel;
      ASSERT_EQ(pixel, expected) << "cell " << column << "," << row << " pixel " << x << "," << y;
    }
  }
  // Light on dark, except in a reverse-video box, whose blanks are light too.
  if (background < 0) return;  // the solid block
  if (cell.look == cell_look::box_reverse) {
    EXPECT_GT(background, 0) << "cell " << column << "," << row;
    if (foreground >= 0) {
      EXPECT_LT(foreground, background) << "cell " << column << "," << row;
    }
  } else {
    EXPECT_EQ(background, 0) << "cell " << column << "," << row;
    if (foreground >= 0) {
      EXPECT_GT(foreground, background) << "cell " << column << "," << row;
    }
  }
}

class PicturePerVideo : public testing::TestWithParam<std::uint16_t> {};

TEST_P(PicturePerVideo, EveryCellShowsItsGlyph) {
  const screen shown = every_byte(GetParam());
  const std::optional<std::vector<std::uint8_t>> file = screen_png(shown);
  ASSERT_TRUE(file);
  const decoded_picture picture = decode_png(*file);
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 400);
  for (int row = 0; row < screen_rows; ++row) {
    for (int column = 0; column < screen_columns; ++column) {
      expect_cell_shows(picture, shown, column, row);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, PicturePerVideo, testing::Values(0, 1), [](const auto& info) {
  return std::string(info.param == 1 ? "Reverse" : "Normal");
});

}  // namespace
}  // namespace kvr
