#include "installer/receive_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace install {
namespace {

TEST(receive_ring, keeps_the_first_20_bytes_and_wraps_its_positions_from_probe_to_probe) {
  receive_ring ring;
  for (int byte = 0; byte < 25; ++byte) ring.receive(static_cast<std::uint8_t>(byte));
  EXPECT_EQ(ring.count(), 20);
  for (int byte = 0; byte < 20; ++byte) EXPECT_EQ(ring.take_byte(), 256 + byte);
  EXPECT_LT(ring.take_byte(), 256);

  // The next probe starts at the 21st place, which is the first again.
  ring.clear_count();
  for (int byte = 100; byte < 130; ++byte) ring.receive(static_cast<std::uint8_t>(byte));
  for (int byte = 100; byte < 120; ++byte) EXPECT_EQ(ring.take_byte(), 256 + byte);
  EXPECT_LT(ring.take_byte(), 256);
  EXPECT_EQ(ring.count(), 0);
}

// The receiving side runs on a thread of its own, as a host's reader thread does. It waits for
// room so that nothing is dropped: then every byte must be taken once, in order; a change of the
// count lost to the other side shows as a byte taken twice or skipped.
TEST(receive_ring, a_receiver_and_a_taker_at_the_same_time_lose_no_byte) {
  receive_ring ring;
  constexpr int bytes = 100000;
  std::atomic<bool> all_received = false;
  std::thread receiver([&] {
    for (int i = 0; i < bytes; ++i) {
      // Waits for room however long the taker is kept off a processor; a count that went wrong
      // may never show room again, so after ten seconds the byte is dropped and the test fails.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (ring.count() >= receive_ring::capacity && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
      }
      ring.receive(static_cast<std::uint8_t>(i));
    }
    all_received = true;
  });
  int taken = 0;
  int out_of_order = 0;
  while (taken < bytes) {
    const std::uint16_t value = ring.take_byte();
    if (value < 256) {
      if (all_received && ring.count() <= 0) break;
      continue;
    }
    if (value - 256 != taken % 256) ++out_of_order;
    ++taken;
  }
  receiver.join();

  EXPECT_EQ(taken, bytes);
  EXPECT_EQ(out_of_order, 0);
  EXPECT_EQ(ring.count(), 0);
  EXPECT_LT(ring.take_byte(), 256);
}

}  // namespace
}  // namespace install
