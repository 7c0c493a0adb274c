#include "source/record_lists.h"

#include <cstring>

namespace kvr {

namespace {
// Room for the chunks of a small source; the directory doubles as it fills.
constexpr std::size_t first_directory = 8;
}  // namespace

record_chunks::record_chunks(arena& memory, std::size_t record_size, std::size_t alignment)
    : memory_(memory), record_size_(record_size), alignment_(alignment) {
  // As many records to a chunk as fit the arena's chunk size, a power of two.
  while ((std::size_t{2} << shift_) * record_size_ <= memory_.chunk_bytes()) ++shift_;
  mask_ = (std::size_t{1} << shift_) - 1;
}

void* record_chunks::add() {
  const std::size_t chunk = size_ >> shift_;
  if ((size_ & mask_) == 0) {
    if (chunk == directory_capacity_) {
      // The old directory stays in the arena: all of them together are
      // smaller than the last.
      const std::size_t capacity = directory_capacity_ ? 2 * directory_capacity_ : first_directory;
      auto** grown =
          static_cast<char**>(memory_.allocate(capacity * sizeof(char*), alignof(char*)));
      if (!grown) return nullptr;
      if (directory_) std::memcpy(grown, directory_, directory_capacity_ * sizeof(char*));
      directory_ = grown;
      directory_capacity_ = capacity;
    }
    auto* fresh = static_cast<char*>(memory_.allocate(record_size_ << shift_, alignment_));
    if (!fresh) return nullptr;
    directory_[chunk] = fresh;
  }
  return at(size_++);
}

void* record_runs::add() {
  if (!next_ || static_cast<std::size_t>(end_ - next_) < record_size_) {
    // A new chunk with room for the open run twice over; the run moves there.
    const std::size_t usual = memory_.chunk_bytes() / record_size_;
    std::size_t capacity = 2 * (std::size_t{run_length_} + 1);
    if (capacity < usual) capacity = usual;
    char* fresh = static_cast<char*>(memory_.allocate(capacity * record_size_, alignment_));
    if (!fresh) return nullptr;
    const std::size_t moved = std::size_t{run_length_} * record_size_;
    if (moved) std::memcpy(fresh, run_start_, moved);
    run_start_ = fresh;
    next_ = fresh + moved;
    end_ = fresh + capacity * record_size_;
  }
  if (run_length_ == 0) run_start_ = next_;
  char* record = next_;
  next_ += record_size_;
  ++run_length_;
  return record;
}

}  // namespace kvr
