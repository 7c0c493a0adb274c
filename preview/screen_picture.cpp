/*
 * Draws text cells as grey pixels and encodes them as PNG. draw_screen and draw_text both go
 * through draw_cell, which does no bounds checks: draw_text tests each cell's room itself, while
 * draw_screen relies on its caller. screen_png chains screen_pixels, which allocates a picture of
 * exactly one screen, and png_file, which loads libpng for that one call.
 */
#include "preview/screen_picture.h"

#include "preview/console_font.h"
#include "preview/png_library.h"

namespace kvr {

namespace {

// draw_cell writes the glyph's columns and then one more pixel, so a cell must be exactly one
// wider than its glyph.
static_assert(cell_width == glyph_width + 1);
static_assert(cell_height == glyph_height);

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

void draw_cell(grey_pixels& pixels, int x, int y, std::uint8_t byte, cell_colors colors) {
  const glyph& shape = glyph_of(byte);
  for (int glyph_row = 0; glyph_row < glyph_height; ++glyph_row) {
    std::uint8_t* line = pixels.row(y + glyph_row) + x;
    for (int column = 0; column < glyph_width; ++column) {
      // The highest bit is the leftmost pixel: column 0 tests 0x80 and column 7 tests 0x01.
      line[column] = (shape[glyph_row] & (0x80 >> column)) ? colors.foreground : colors.background;
    }
    line[glyph_width] = ninth_column_lit(byte, glyph_row) ? colors.foreground : colors.background;
  }
}

}  // namespace

bool ninth_column_lit(std::uint8_t byte, int glyph_row) {
  // Bit 0x01 is the glyph's eighth column. A byte such as B3h lies outside the range and gets a
  // blank ninth column.
  return byte >= 0xC0 && byte <= 0xDF && (glyph_of(byte)[glyph_row] & 0x01) != 0;
}

void draw_screen(grey_pixels& pixels, int x, int y, const screen& shown) {
  for (int row = 0; row < screen_rows; ++row) {
    for (int column = 0; column < screen_columns; ++column) {
      const screen_cell& cell = shown.at(column, row);
      draw_cell(pixels, x + column * cell_width, y + row * cell_height, cell.byte,
                colors_of(cell.look));
    }
  }
}

void draw_text(grey_pixels& pixels, int x, int y, std::string_view text, std::uint8_t foreground,
               std::uint8_t background) {
  // Text whose cells do not fit in height is dropped whole.
  if (y < 0 || y + cell_height > pixels.height) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int cell_x = x + static_cast<int>(i) * cell_width;
    // The first cell without full room ends the text, so a negative x draws nothing at all, even
    // if later cells would fit.
    if (cell_x < 0 || cell_x + cell_width > pixels.width) return;
    draw_cell(pixels, cell_x, y, static_cast<std::uint8_t>(text[i]), {foreground, background});
  }
}

grey_pixels screen_pixels(const screen& shown) {
  grey_pixels pixels{picture_width, picture_height,
                     std::vector<std::uint8_t>(picture_width * picture_height)};
  draw_screen(pixels, 0, 0, shown);
  return pixels;
}

std::optional<std::vector<std::uint8_t>> png_file(const grey_pixels& pixels) {
  const png_library png;
  if (!png) return std::nullopt;
  // Zeroed because libpng requires the structure's opaque pointer to be null before the first
  // call.
  png_image picture{};
  picture.version = PNG_IMAGE_VERSION;
  picture.width = static_cast<png_uint_32>(pixels.width);
  picture.height = static_cast<png_uint_32>(pixels.height);
  picture.format = PNG_FORMAT_GRAY;
  // Room for the largest file these pixels can make, so that one pass of
  // the encoder writes it.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(picture);
  std::vector<std::uint8_t> file(size);
  // `size` goes in as the room available and comes back as the bytes written, hence the resize
  // below. The zero stride tells libpng that the rows are packed without gaps.
  const bool written =
      png.write_to_memory(&picture, file.data(), &size, 0, pixels.values.data(), 0, nullptr);
  // Called before the result is tested, so success and failure both release what libpng holds.
  png.free(&picture);
  if (!written) return std::nullopt;
  file.resize(size);
  return file;
}

std::optional<std::vector<std::uint8_t>> screen_png(const screen& shown) {
  return png_file(screen_pixels(shown));
}

}  // namespace kvr
