#include "preview/screen_picture.h"

#include "preview/console_font.h"
#include "preview/png_library.h"

namespace kvr {

namespace {

static_assert(picture_width == screen_columns * glyph_width);
static_assert(picture_height == screen_rows * glyph_height);

constexpr std::uint8_t black = 0x00;
constexpr std::uint8_t dark_grey = 0x55;
constexpr std::uint8_t light_grey = 0xAA;  // the normal text colour

struct cell_colors {
  std::uint8_t foreground, background;
};

cell_colors colors_of(cell_look look) {
  switch (look) {
    case cell_look::outside:
      return {dark_grey, black};
    case cell_look::box_normal:
      return {light_grey, black};
    case cell_look::box_reverse:
      break;
  }
  return {black, light_grey};
}

void draw_cell(std::vector<std::uint8_t>& pixels, int column, int row, const screen_cell& cell) {
  const glyph& shape = glyph_of(cell.byte);
  const cell_colors colors = colors_of(cell.look);
  for (int y = 0; y < glyph_height; ++y) {
    std::uint8_t* line = &pixels[(row * glyph_height + y) * picture_width + column * glyph_width];
    for (int x = 0; x < glyph_width; ++x) {
      line[x] = (shape[y] & (0x80 >> x)) ? colors.foreground : colors.background;
    }
  }
}

}  // namespace

std::vector<std::uint8_t> screen_pixels(const screen& shown) {
  std::vector<std::uint8_t> pixels(picture_width * picture_height);
  for (int row = 0; row < screen_rows; ++row) {
    for (int column = 0; column < screen_columns; ++column) {
      draw_cell(pixels, column, row, shown.at(column, row));
    }
  }
  return pixels;
}

std::optional<std::vector<std::uint8_t>> screen_png(const screen& shown) {
  const png_library png;
  if (!png) return std::nullopt;
  const std::vector<std::uint8_t> pixels = screen_pixels(shown);
  png_image picture{};
  picture.version = PNG_IMAGE_VERSION;
  picture.width = picture_width;
  picture.height = picture_height;
  picture.format = PNG_FORMAT_GRAY;
  // The first call measures, the second writes.
  png_alloc_size_t size = 0;
  if (!png.write_to_memory(&picture, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
    png.free(&picture);
    return std::nullopt;
  }
  std::vector<std::uint8_t> file(size);
  const bool written =
      png.write_to_memory(&picture, file.data(), &size, 0, pixels.data(), 0, nullptr);
  png.free(&picture);
  if (!written) return std::nullopt;
  file.resize(size);
  return file;
}

}  // namespace kvr
