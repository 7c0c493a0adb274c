/*
 * Checks the heap over a 1024-byte array, where expected results follow from the block sizes: the
 * request plus a 4-byte header, rounded up to 4, and at least 8. The cases cover contents,
 * merging, the limits of a request and the high-water mark.
 */
#include "dos/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace dos {
namespace {

class heap_test : public ::testing::Test {
 protected:
  // Declared before heap_, which is built over it and writes its first header there.
  alignas(4) std::array<std::byte, 1024> memory_{};
  heap heap_{memory_.data(), memory_.size()};

  bool inside(const void* block, std::size_t size) const {
    const auto* first = static_cast<const std::byte*>(block);
    return first >= memory_.data() && first + size <= memory_.data() + memory_.size();
  }
};

TEST_F(heap_test, blocks_are_aligned_inside_the_memory_and_keep_their_contents) {
  std::vector<std::pair<std::uint8_t*, std::size_t>> blocks;
  for (std::size_t size : {1u, 3u, 4u, 17u, 100u, 250u}) {
    auto* block = static_cast<std::uint8_t*>(heap_.allocate(size));
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 4, 0u);
    EXPECT_TRUE(inside(block, size));
    // Each block gets its own value, from 1 up, so an overlap or a stray header write shows.
    std::memset(block, static_cast<int>(blocks.size() + 1), size);
    blocks.emplace_back(block, size);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto [block, size] = blocks[i];
    EXPECT_TRUE(std::all_of(block, block + size, [&](std::uint8_t b) { return b == i + 1; }))
        << "block " << i << " was overwritten by another";
  }
}

TEST_F(heap_test, freed_neighbours_merge_in_any_order) {
  void* left = heap_.allocate(300);
  void* middle = heap_.allocate(300);
  void* right = heap_.allocate(300);
  ASSERT_TRUE(left && middle && right);
  // The three blocks take 304 bytes each, leaving 112.
  EXPECT_EQ(heap_.allocate(900), nullptr);
  // Releasing left last makes it absorb middle, then right, which has already taken in the free
  // rest.
  heap_.release(middle);
  heap_.release(right);
  heap_.release(left);
  void* whole = heap_.allocate(1000);
  EXPECT_EQ(whole, left) << "the three blocks and the rest did not become one again";
}

TEST_F(heap_test, has_room_answers_as_allocate_would) {
  void* kept = heap_.allocate(500);
  ASSERT_NE(kept, nullptr);
  // The kept block takes 504 bytes, leaving 520: a request for 516 fits exactly, while 517 needs
  // 524.
  for (std::size_t size : {0u, 1u, 400u, 516u, 517u, 600u, 1024u}) {
    const bool room = heap_.has_room(size);
    void* block = heap_.allocate(size);
    EXPECT_EQ(room, block != nullptr) << size;
    heap_.release(block);
  }
}

TEST_F(heap_test, sizes_beyond_the_heap_get_nothing) {
  for (std::size_t size :
       {std::size_t{1021}, std::size_t{4096}, std::numeric_limits<std::size_t>::max() - 2,
        std::numeric_limits<std::size_t>::max()}) {
    EXPECT_FALSE(heap_.has_room(size)) << size;
    EXPECT_EQ(heap_.allocate(size), nullptr) << size;
  }
  EXPECT_NE(heap_.allocate(1020), nullptr) << "the whole heap less a header should fit";
}

TEST_F(heap_test, high_water_keeps_the_highest_end_ever_used) {
  EXPECT_EQ(heap_.high_water(), 0u);
  void* first = heap_.allocate(96);
  void* second = heap_.allocate(196);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(heap_.high_water(), 100u + 200u);
  heap_.release(second);
  heap_.release(first);
  EXPECT_EQ(heap_.high_water(), 300u);
  // This block ends at 20, far below the mark.
  heap_.release(heap_.allocate(16));
  EXPECT_EQ(heap_.high_water(), 300u);
}

TEST(heap, memory_too_small_for_a_block_gives_nothing) {
  alignas(4) std::array<std::byte, 8> memory{};
  // Aligning the start uses up 3 of the 6 bytes, and the other 3 hold no block.
  heap tiny(memory.data() + 1, 6);
  EXPECT_EQ(tiny.size(), 0u);
  EXPECT_EQ(tiny.allocate(1), nullptr);
  tiny.release(nullptr);
}

}  // namespace
}  // namespace dos
