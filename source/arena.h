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
  // as they grow. Zero-filled; null once memory is exhausted.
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
  };
  void* obtain_block(std::size_t bytes);
  void* new_block(std::size_t bytes);
  void stop();

  reports& report_;
  std::size_t block_bytes_;
  std::size_t smallest_block_bytes_;
  block_header* blocks_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  bool exhausted_ = false;
};

}  // namespace kvr
