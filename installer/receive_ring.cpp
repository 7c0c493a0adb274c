/*
 * A fixed ring of 20 bytes shared by one receiver and one taker without a lock. The count alone
 * tells whether a place may be used, so it changes only after the place has been written or read.
 */
#include "installer/receive_ring.h"

namespace install {

void receive_ring::receive(std::uint8_t byte) {
  if (count_.load() + 1 > capacity) return;
  places_[write_position_].store(byte, std::memory_order_relaxed);
  write_position_ = next(write_position_);
  count_.add_one();
}

std::uint16_t receive_ring::take_byte() {
  if (count_.load() <= 0) return 0;
  const std::uint8_t byte = places_[read_position_].load(std::memory_order_relaxed);
  read_position_ = next(read_position_);
  count_.subtract_one();
  return static_cast<std::uint16_t>(256 + byte);
}

}  // namespace install
