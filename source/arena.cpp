#include "source/arena.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "source/reports.h"

namespace kvr {

namespace {

// Where the records of a block begin: behind its header, at the strictest alignment.
constexpr std::size_t header_room = alignof(std::max_align_t) > sizeof(void*)
                                        ? alignof(std::max_align_t)
                                        : sizeof(void*);

char* align_up(char* at, std::size_t alignment) {
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  return reinterpret_cast<char*>((address + alignment - 1) & ~(std::uintptr_t{alignment} - 1));
}

}  // namespace

arena::arena(reports& report, std::size_t block_bytes, std::size_t smallest_block_bytes)
    : report_(report),
      block_bytes_(block_bytes < 256 ? 256 : block_bytes),
      smallest_block_bytes_(smallest_block_bytes == 0 ? block_bytes_ : smallest_block_bytes) {}

arena::~arena() {
  while (blocks_) {
    block_header* next = blocks_->next;
    ::operator delete(blocks_);
    blocks_ = next;
  }
}

void arena::stop() {
  exhausted_ = true;
  report_.stop_for_memory();
}

// A block of `bytes` usable bytes, linked into the list that the destructor
// frees; null when the system has no such block.
void* arena::obtain_block(std::size_t bytes) {
  void* memory = ::operator new(header_room + bytes, std::nothrow);
  if (!memory) return nullptr;
  auto* header = static_cast<block_header*>(memory);
  header->next = blocks_;
  blocks_ = header;
  return static_cast<char*>(memory) + header_room;
}

void* arena::new_block(std::size_t bytes) {
  if (exhausted_) return nullptr;
  void* block = obtain_block(bytes);
  if (!block) stop();
  return block;
}

void* arena::allocate(std::size_t bytes, std::size_t alignment) {
  if (exhausted_) return nullptr;
  char* at = next_ ? align_up(next_, alignment) : nullptr;
  if (!at || static_cast<std::size_t>(end_ - at) < bytes) {
    // A large request gets a block of its own and leaves the current one in use.
    if (bytes > block_bytes_ / 4) return new_block(bytes);
    std::size_t size = block_bytes_;
    char* block = static_cast<char*>(obtain_block(size));
    while (!block && size / 2 >= bytes && size / 2 >= smallest_block_bytes_) {
      size /= 2;
      block = static_cast<char*>(obtain_block(size));
    }
    if (!block) {
      stop();
      return nullptr;
    }
    next_ = block;
    end_ = block + size;
    at = next_;
  }
  next_ = at + bytes;
  return at;
}

void* arena::allocate_loose(std::size_t bytes) {
  if (exhausted_) return nullptr;
  void* memory = ::operator new(bytes, std::nothrow);
  if (!memory) {
    stop();
    return nullptr;
  }
  std::memset(memory, 0, bytes);
  return memory;
}

void arena::release_loose(void* block) { ::operator delete(block); }

}  // namespace kvr
