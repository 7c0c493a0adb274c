#pragma once

// The menu segment as the driver core sees it: the image from offset 0 up to
// its `image_end`, then the save area up to the segment's end. Every read of
// the image is checked against `image_end` and every write of the save area
// against the segment's size: a reference that leads outside the image reads
// 0 and marks the image damaged, which makes the core idle.

#include <cstdint>

#include "driver/dos_calls.h"

namespace kvr::driver {

// Offsets in the image header that the core reads.
namespace header {
inline constexpr std::uint32_t marker = 0x00;
inline constexpr std::uint32_t y_sensitivity = 0x06;
inline constexpr std::uint32_t y_hysteresis = 0x0A;
inline constexpr std::uint32_t reverse_video = 0x0C;
inline constexpr std::uint32_t enable_beep = 0x14;
inline constexpr std::uint32_t enable_kbd_int = 0x16;
inline constexpr std::uint32_t novice_mode = 0x18;
inline constexpr std::uint32_t image_end = 0x2C;
inline constexpr std::uint32_t mouse_table = 0x2E;
inline constexpr std::uint32_t size = 0x3E;
inline constexpr std::uint16_t marker_value = 0xF1F1;
}  // namespace header

class menu_segment {
 public:
  menu_segment(std::uint8_t* bytes, std::uint32_t size) : bytes_(bytes), size_(size) {}

  // Takes the image that now stands at offset 0: true when it is one the
  // driver acts on (the marker F1F1h, and an `image_end` that is not 0 and
  // lies between the header's end and the segment's end).
  KVR_DRIVER_CALL bool take_image();

  // The `length` bytes at `offset`, when they all lie in the image; else
  // nullptr, and the image is marked damaged.
  KVR_DRIVER_CALL const std::uint8_t* at(std::uint32_t offset, std::uint32_t length);
  static std::uint16_t word_of(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
  }
  // The image's bytes and words (low byte first); 0 outside the image.
  KVR_DRIVER_CALL std::uint8_t byte(std::uint32_t offset);
  KVR_DRIVER_CALL std::uint16_t word(std::uint32_t offset);
  // An option word of the header is a flag set by "yes" only when it is 1.
  bool flag(std::uint32_t offset) { return word(offset) == 1; }

  bool damaged() const { return damaged_; }
  void mark_damaged() { damaged_ = true; }

  // The save area: two bytes for every screen cell a menu box covers.
  std::uint32_t save_cells() const { return (size_ - image_end_) / 2; }
  KVR_DRIVER_CALL void save(std::uint32_t index, std::uint16_t cell);
  KVR_DRIVER_CALL std::uint16_t saved(std::uint32_t index) const;

 private:
  std::uint8_t* bytes_;
  std::uint32_t size_;
  std::uint32_t image_end_ = 0;
  bool damaged_ = true;
};

}  // namespace kvr::driver
