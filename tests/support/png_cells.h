#pragma once

// Test support: a PNG read back with libpng, and each 9 x 16 cell of it
// compared with a byte's glyph, so that tests check pictures cell by cell
// against the text screen they were drawn from.

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "preview/console_font.h"
#include "preview/screen_picture.h"

namespace test_support {

struct grey_picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row by row; empty when the PNG could not be read
};

inline grey_picture finish_reading(png_image& picture, bool begun) {
  grey_picture result;
  if (!begun) return result;
  picture.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(picture));
  if (!png_image_finish_read(&picture, nullptr, pixels.data(), 0, nullptr)) return result;
  return {static_cast<int>(picture.width), static_cast<int>(picture.height), std::move(pixels)};
}

inline grey_picture read_png(std::span<const std::uint8_t> file) {
  png_image picture{};
  picture.version = PNG_IMAGE_VERSION;
  return finish_reading(picture,
                        png_image_begin_read_from_memory(&picture, file.data(), file.size()));
}

inline grey_picture read_png_file(const std::filesystem::path& path) {
  png_image picture{};
  picture.version = PNG_IMAGE_VERSION;
  return finish_reading(picture, png_image_begin_read_from_file(&picture, path.c_str()));
}

// The two shades of a cell: -1 for one that the glyph does not use (a blank
// has no foreground, the solid block no background).
struct cell_shades {
  int foreground = -1;
  int background = -1;
};

// The shades of the 9 x 16 cell at (column, row) of the picture, or of the
// cell whose upper-left corner is at pixel (x, y): its pixels must be
// exactly the glyph's set bits and a lit ninth column in one shade
// and its clear bits in another; nothing otherwise.
inline std::optional<cell_shades> shades_at(const grey_picture& picture, int x, int y,
                                            std::uint8_t byte) {
  const kvr::glyph& shape = kvr::glyph_of(byte);
  cell_shades shades;
  for (int dy = 0; dy < kvr::cell_height; ++dy) {
    for (int dx = 0; dx < kvr::cell_width; ++dx) {
      const int pixel = picture.pixels[static_cast<std::size_t>(y + dy) * picture.width + x + dx];
      const bool set =
          dx < kvr::glyph_width ? (shape[dy] & (0x80 >> dx)) != 0 : kvr::ninth_column_lit(byte, dy);
      int& expected = set ? shades.foreground : shades.background;
      if (expected < 0) expected = pixel;
      if (pixel != expected) return std::nullopt;
    }
  }
  return shades;
}

inline std::optional<cell_shades> shades_of_cell(const grey_picture& picture, int column, int row,
                                                 std::uint8_t byte) {
  return shades_at(picture, column * kvr::cell_width, row * kvr::cell_height, byte);
}

}  // namespace test_support
