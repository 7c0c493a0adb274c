#include "source/arena.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "source/reports.h"

namespace kvr {

namespace {

char* align_up(char* at, std::size_t alignment) {
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  return reinterpret_cast<char*>((address + alignment - 1) & ~(std::uintptr_t{alignment} - 1));
}

}  // namespace

arena::arena(reports& report, std::size_t block_bytes, std::size_t smallest_block_bytes)
    : report_(report),
      block_bytes_(block_bytes < 256 ? 256 : block_bytes),
      smallest_block_bytes_(smallest_block_bytes == 0 ? block_bytes_ : smallest_block_bytes) {}

void arena::free_blocks(block_header* list) {
  while (list) {
    block_header* next = list->next;
    ::operator delete(list);
    list = next;
  }
}

arena::~arena() {
  free_blocks(blocks_);
  free_blocks(spares_);
}

void arena::stop() {
  exhausted_ = true;
  report_.stop_for_memory();
}

char* arena::data_of(block_header* block) { return reinterpret_cast<char*>(block) + header_room; }

// A block of `bytes` usable bytes from the system, linked nowhere yet; null
// when the system has no such block.
arena::block_header* arena::system_block(std::size_t bytes) {
  void* memory = ::operator new(header_room + bytes, std::nothrow);
  if (!memory) return nullptr;
  auto* header = static_cast<block_header*>(memory);
  header->bytes = bytes;
  return header;
}

// A large request gets a block of its own and leaves the current one in use.
void* arena::own_block(std::size_t bytes) {
  block_header* block = system_block(bytes);
  if (!block) {
    stop();
    return nullptr;
  }
  block->next = blocks_;
  blocks_ = block;
  return data_of(block);
}

// The current block cannot hold `bytes` more: records go on in a spare
// block, or else in a new one, asked for at smaller sizes while the system
// has none as large and the smallest size allows.
bool arena::next_region(std::size_t bytes) {
  block_header* block = spares_;
  if (block) {
    spares_ = block->next;
  } else {
    std::size_t size = block_bytes_;
    block = system_block(size);
    while (!block && size / 2 >= bytes && size / 2 >= smallest_block_bytes_) {
      size /= 2;
      block = system_block(size);
    }
    if (!block) {
      stop();
      return false;
    }
  }
  block->next = blocks_;
  blocks_ = block;
  next_ = data_of(block);
  end_ = next_ + block->bytes;
  return true;
}

void* arena::allocate(std::size_t bytes, std::size_t alignment) {
  if (exhausted_) return nullptr;
  char* at = next_ ? align_up(next_, alignment) : nullptr;
  if (!at || static_cast<std::size_t>(end_ - at) < bytes) {
    if (bytes > block_bytes_ / 4) return own_block(bytes);
    if (!next_region(bytes)) return nullptr;
    at = next_;
  }
  next_ = at + bytes;
  return at;
}

void* arena::allocate_loose(std::size_t bytes) {
  if (exhausted_) return nullptr;
  block_header* block = system_block(bytes);
  if (!block) {
    stop();
    return nullptr;
  }
  std::memset(data_of(block), 0, bytes);
  return data_of(block);
}

// A block smaller than the arena's own would leave too much of a region unused.
void arena::release_loose(void* block) {
  auto* header = reinterpret_cast<block_header*>(static_cast<char*>(block) - header_room);
  if (header->bytes < block_bytes_) {
    ::operator delete(header);
    return;
  }
  header->next = spares_;
  spares_ = header;
}

}  // namespace kvr
