#pragma once

#include <cstddef>

namespace kvr {

class reports;

// The memory of one compilation. Records are carved out of large blocks and
// live until the compilation ends; nothing is freed one by one. When the
// system has no more memory the run stops: the reports print "No more memory
// available" "Compilation terminated" and every later request gets null, so
// the parsers wind down without printing or allocating anything more.
class arena {
 public:
  // What a host asks of the system at once; a DOS build asks for less.
  static constexpr std::size_t default_block_bytes = 64 * 1024;

  // With `smallest_block_bytes` set, a block that the system cannot give is
  // asked for again at half the size, down to that size and as long as it
  // holds the request, before the run stops: a small memory (DOS's) is then
  // used to its end. Without it, the first failure stops the run.
  explicit arena(reports& report, std::size_t block_bytes = default_block_bytes,
                 std::size_t smallest_block_bytes = 0);
  arena(const arena&) = delete;
  arena& operator=(const arena&) = delete;
  ~arena();

  // `bytes` bytes aligned to `alignment` (a power of two no larger than a
  // pointer's or a 64-bit number's), for the caller to fill: the lists
  // construct their records with their default (zero) values. Null once
  // memory is exhausted.
  void* allocate(std::size_t bytes, std::size_t alignment);

  // Memory that is handed back when its owner replaces it: the look-up tables
  // as they grow. Zero-filled; null once memory is exhausted. A large block
  // handed back is not returned to the system: later records are carved out
  // of it, so that its pages, touched already, serve again.
  void* allocate_loose(std::size_t bytes);
  void release_loose(void* block);

  std::size_t block_bytes() const { return block_bytes_; }
  // How large the lists' chunks grow: small beside a block, so that little
  // of a block's end is left unused when the next chunk does not fit.
  std::size_t chunk_bytes() const { return block_bytes_ / 16; }
  bool exhausted() const { return exhausted_; }

 private:
  struct block_header {
    block_header* next;
    std::size_t bytes;  // usable, behind the header
  };
  // Where a block's memory begins: behind its header, at the strictest alignment.
  static constexpr std::size_t header_room =
      (sizeof(block_header) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
  static char* data_of(block_header* block);
  static void free_blocks(block_header* list);
  block_header* system_block(std::size_t bytes);
  void* own_block(std::size_t bytes);
  bool next_region(std::size_t bytes);
  void stop();

  reports& report_;
  std::size_t block_bytes_;
  std::size_t smallest_block_bytes_;
  block_header* blocks_ = nullptr;  // all that the records use
  block_header* spares_ = nullptr;  // loose blocks handed back, for records to use next
  char* next_ = nullptr;
  char* end_ = nullptr;
  bool exhausted_ = false;
};

}  // namespace kvr
