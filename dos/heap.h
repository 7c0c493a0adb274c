#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

// A first-fit heap over one block of memory, for a program that has no allocator of an operating
// system: a DOS program's heap lies in its data segment. Every block starts with a 4-byte header
// holding its size, header included, with the lowest bit set while the block is in use; free
// neighbours are merged as a search passes them. Blocks are aligned to 4 bytes.
class heap {
 public:
  heap(void* memory, std::size_t size);
  heap(const heap&) = delete;
  heap& operator=(const heap&) = delete;

  // A block of at least `bytes` bytes, or nullptr when no free block is large enough.
  void* allocate(std::size_t bytes);
  // Gives a block back; nullptr does nothing.
  void release(void* block);
  // Whether allocate(bytes) would succeed now, so that a caller can take its own way when the
  // memory cannot be had.
  bool has_room(std::size_t bytes);

  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
  // The bytes from the heap's start to the end of the highest block ever in use.
  std::size_t high_water() const { return high_water_; }

 private:
  // The block size (header included) that holds `bytes`, or 0 when none could.
  std::size_t block_size_for(std::size_t bytes) const;
  std::byte* find_free(std::size_t block_size);
  void merge_free_followers(std::byte* block);

  std::byte* begin_;
  std::byte* end_;
  std::size_t high_water_ = 0;
};

}  // namespace dos
