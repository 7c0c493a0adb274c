#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "installer/indivisible_count.h"

namespace install {

// The bytes that the receive interrupt hands to the main program while a port is hooked. Only
// receive() moves the write position and only take_byte() the read position; both change the
// count, each change in one indivisible step, so either side may interrupt the other anywhere.
class receive_ring {
 public:
  static constexpr int capacity = 20;

  // The receiving side: keeps the byte unless the ring is full, when the byte is dropped.
  void receive(std::uint8_t byte);
  // 256 plus the oldest byte, or a value below 256 when there is none.
  std::uint16_t take_byte();
  // Forgets what is held; the positions keep their places for the next probe.
  void clear_count() { count_.store(0); }
  int count() const { return count_.load(); }

 private:
  static int next(int position) { return position + 1 == capacity ? 0 : position + 1; }

  // Atomic so that a place read while the other side writes it is no data race.
  std::array<std::atomic<std::uint8_t>, capacity> places_{};
  int write_position_ = 0;
  int read_position_ = 0;
  indivisible_count count_;
};

}  // namespace install
