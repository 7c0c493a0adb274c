/*
 * Stands between the driver core and the raw bytes of the menu segment. take_image() sets where
 * the image ends; at() holds each read against that end, and save() and saved() use the cells that
 * follow it. A read outside the image sets a flag that stays set until take_image() next accepts
 * an image.
 */
#include "driver/menu_segment.h"

namespace kvr::driver {

bool menu_segment::take_image() {
  image_end_ = 0;
  damaged_ = true;
  if (bytes_ == nullptr || size_ < header::size) return false;
  image_end_ = header::size;  // enough to read the header's own words
  damaged_ = false;
  const std::uint32_t end = word(header::image_end);
  if (word(header::marker) != header::marker_value || end < header::size || end > size_) {
    image_end_ = 0;
    damaged_ = true;
    return false;
  }
  image_end_ = end;
  return true;
}

const std::uint8_t* menu_segment::at(std::uint32_t offset, std::uint32_t length) {
  // Subtracts instead of adding, since offset + length could wrap; the first test keeps the
  // difference from going below 0.
  if (offset <= image_end_ && length <= image_end_ - offset) return bytes_ + offset;
  damaged_ = true;
  return nullptr;
}

std::uint8_t menu_segment::byte(std::uint32_t offset) {
  const std::uint8_t* bytes = at(offset, 1);
  return bytes ? *bytes : 0;
}

std::uint16_t menu_segment::word(std::uint32_t offset) {
  const std::uint8_t* bytes = at(offset, 2);
  return bytes ? word_of(bytes) : 0;
}

void menu_segment::save(std::uint32_t index, std::uint16_t cell) {
  if (index >= save_cells()) return;
  std::uint8_t* at = bytes_ + image_end_ + 2 * index;
  at[0] = static_cast<std::uint8_t>(cell);
  at[1] = static_cast<std::uint8_t>(cell >> 8);
}

std::uint16_t menu_segment::saved(std::uint32_t index) const {
  if (index >= save_cells()) return 0;
  const std::uint8_t* at = bytes_ + image_end_ + 2 * index;
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

}  // namespace kvr::driver
