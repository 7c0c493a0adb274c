#pragma once

// Test support: a PNG read back with libpng, and each 8 x 16 cell of it
// compared with a glyph, so that tests check pictures cell by cell against
// the text screen they were drawn from.

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "preview/console_font.h"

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

// The cell's shades when its pixels are exactly the glyph's set bits in one
// shade and its clear bits in another; nothing otherwise.
inline std::optional<cell_shades> shades_of_cell(const grey_picture& picture, int column, int row,
                                                 const kvr::glyph& shape) {
  cell_shades shades;
  for (int y = 0; y < kvr::glyph_height; ++y) {
    for (int x = 0; x < kvr::glyph_width; ++x) {
      const int pixel = picture.pixels[(row * kvr::glyph_height + y) * picture.width +
                                       column * kvr::glyph_width + x];
      int& expected = (shape[y] & (0x80 >> x)) ? shades.foreground : shades.background;
      if (expected < 0) expected = pixel;
      if (pixel != expected) return std::nullopt;
    }
  }
  return shades;
}

}  // namespace test_support
