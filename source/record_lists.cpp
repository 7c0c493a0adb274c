#include "source/record_lists.h"

#include <cstring>

namespace kvr {

namespace {
// The first chunk of a list is small; each next one twice as large, up to a
// quarter of an arena block.
constexpr std::uint32_t first_capacity = 4;
}  // namespace

void* record_chunks::add() {
  if (!last_ || last_->count == last_->capacity) {
    std::uint32_t capacity = last_ ? last_->capacity * 2 : first_capacity;
    const std::size_t largest = (memory_.block_bytes() / 4 - records_offset()) / record_size_;
    if (capacity > largest) capacity = largest > first_capacity ? largest : first_capacity;
    auto* fresh = static_cast<chunk*>(
        memory_.allocate(records_offset() + capacity * record_size_,
                         alignment_ > alignof(chunk) ? alignment_ : alignof(chunk)));
    if (!fresh) return nullptr;
    fresh->capacity = capacity;
    (last_ ? last_->next : first_) = fresh;
    last_ = fresh;
  }
  ++size_;
  return records_of(last_) + last_->count++ * record_size_;
}

char* record_chunks::at(std::size_t index) const {
  for (const chunk* c = first_; c; c = c->next) {
    if (index < c->count) return records_of(c) + index * record_size_;
    index -= c->count;
  }
  return nullptr;
}

void* record_runs::add() {
  if (!next_ || static_cast<std::size_t>(end_ - next_) < record_size_) {
    // A new chunk with room for the open run twice over; the run moves there.
    const std::size_t usual = memory_.block_bytes() / 4 / record_size_;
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
  std::memset(record, 0, record_size_);
  next_ += record_size_;
  ++run_length_;
  return record;
}

}  // namespace kvr
