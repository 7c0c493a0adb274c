#pragma once

// Buttons held together: a combination is every button held from the first
// press until all are up, and it acts when the last one is released.

#include <cstdint>

namespace kvr::driver {

// The mouse table's masks of all three buttons.
inline constexpr std::uint8_t all_buttons = 7;

class button_chord {
 public:
  // The buttons held now, as a mask. Returns the combination's mask when
  // this releases its last button, else 0.
  std::uint8_t update(std::uint8_t held) {
    held &= all_buttons;
    chord_ |= held;
    held_ = held;
    if (held != 0) return 0;
    const std::uint8_t done = chord_;
    chord_ = 0;
    return done;
  }
  void reset() { held_ = chord_ = 0; }
  std::uint8_t held() const { return held_; }

 private:
  std::uint8_t held_ = 0;
  std::uint8_t chord_ = 0;
};

}  // namespace kvr::driver
