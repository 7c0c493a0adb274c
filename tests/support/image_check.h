#pragma once

// Test support: walks a menu image block by block and checks the relations
// that hold for every image the writer makes.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace kvr {

enum class block_kind { cursor, action, menu, keystrokes, comment };

// How many blocks of each counted kind the image holds, in order.
struct image_shape {
  std::size_t cursors = 0;
  std::size_t buttons = 0;
  std::size_t menus = 0;
  std::size_t keystroke_sequences = 0;
  bool has_mouse = false;
};

std::uint16_t word_at(std::span<const std::uint8_t> image, std::size_t offset);

// Every problem found, one line each; empty when the image is sound.
std::vector<std::string> check_image(std::span<const std::uint8_t> image, const image_shape& shape);

}  // namespace kvr
