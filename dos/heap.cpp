/*
 * Hands out blocks that lie end to end from begin_ to end_, so adding a block's size to its
 * address gives the next block and no list is kept. Allocation walks this chain, merging free
 * blocks on its way, and splits the one it finds. Release merges only forwards; a free block in
 * front is joined by a later search.
 */
#include "dos/heap.h"

#include <cstring>

namespace dos {

namespace {

constexpr std::size_t header_size = 4;
constexpr std::size_t alignment = 4;
constexpr std::size_t smallest_block = 8;
// Sizes are multiples of 4, which leaves this bit of the header free.
constexpr std::uint32_t in_use = 1;

std::uint32_t header(const std::byte* block) {
  std::uint32_t value = 0;
  std::memcpy(&value, block, sizeof value);
  return value;
}

void set_header(std::byte* block, std::size_t size, bool used) {
  const std::uint32_t value = static_cast<std::uint32_t>(size) | (used ? in_use : 0);
  std::memcpy(block, &value, sizeof value);
}

std::size_t size_of(const std::byte* block) { return header(block) & ~std::uint32_t{in_use}; }
bool is_used(const std::byte* block) { return (header(block) & in_use) != 0; }

}  // namespace

heap::heap(void* memory, std::size_t size) {
  auto* first = static_cast<std::byte*>(memory);
  // An address 1 past a multiple of 4 skips 3 bytes; an aligned one skips none.
  const std::size_t skip =
      (alignment - reinterpret_cast<std::uintptr_t>(first) % alignment) % alignment;
  const std::size_t usable = size > skip ? (size - skip) / alignment * alignment : 0;
  begin_ = first + skip;
  end_ = begin_ + (usable >= smallest_block ? usable : 0);
  if (begin_ != end_) set_header(begin_, usable, false);
}

std::size_t heap::block_size_for(std::size_t bytes) const {
  // Refusing here also keeps the rounding below from wrapping for huge requests.
  if (bytes > size()) return 0;
  // A request for 5 bytes takes 12: 5 and the header make 9, rounded up.
  const std::size_t needed = (bytes + header_size + alignment - 1) / alignment * alignment;
  return needed < smallest_block ? smallest_block : needed;
}

void heap::merge_free_followers(std::byte* block) {
  std::size_t size = size_of(block);
  while (block + size < end_ && !is_used(block + size)) size += size_of(block + size);
  set_header(block, size, false);
}

std::byte* heap::find_free(std::size_t block_size) {
  for (std::byte* block = begin_; block < end_; block += size_of(block)) {
    if (is_used(block)) continue;
    merge_free_followers(block);
    if (size_of(block) >= block_size) return block;
  }
  return nullptr;
}

void* heap::allocate(std::size_t bytes) {
  const std::size_t block_size = block_size_for(bytes);
  std::byte* block = block_size == 0 ? nullptr : find_free(block_size);
  if (block == nullptr) return nullptr;
  const std::size_t available = size_of(block);
  // A rest of 4 bytes could not be a block, so it stays with this one.
  if (available - block_size >= smallest_block) {
    set_header(block + block_size, available - block_size, false);
    set_header(block, block_size, true);
  } else {
    set_header(block, available, true);
  }
  // Read back from the header, so an unsplit rest counts too.
  const auto end = static_cast<std::size_t>(block + size_of(block) - begin_);
  if (end > high_water_) high_water_ = end;
  return block + header_size;
}

void heap::release(void* memory) {
  if (memory == nullptr) return;
  std::byte* block = static_cast<std::byte*>(memory) - header_size;
  set_header(block, size_of(block), false);
  merge_free_followers(block);
}

bool heap::has_room(std::size_t bytes) {
  const std::size_t block_size = block_size_for(bytes);
  // The search may merge free blocks, but takes none.
  return block_size != 0 && find_free(block_size) != nullptr;
}

}  // namespace dos
