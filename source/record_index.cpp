#include "source/record_index.h"

namespace kvr {

namespace {
constexpr std::uint32_t first_capacity = 16;
}  // namespace

record_index::~record_index() {
  if (slots_) memory_.release_loose(slots_);
}

void record_index::insert(slot* empty, std::uint32_t hash, std::uint32_t index) {
  *empty = {hash, index + 1};
  ++count_;
  // Above three quarters full the table grows by half; if that finds no memory
  // the run has stopped, and the fuller table still works for what is left.
  if (count_ * 4 > capacity_ * 3) grow();
}

bool record_index::grow() {
  const std::uint32_t capacity = slots_ ? capacity_ + capacity_ / 2 : first_capacity;
  auto* fresh = static_cast<slot*>(memory_.allocate_loose(capacity * sizeof(slot)));
  if (!fresh) return false;
  slot* old = slots_;
  const std::uint32_t old_capacity = capacity_;
  slots_ = fresh;
  capacity_ = capacity;
  for (std::uint32_t i = 0; i < old_capacity; ++i) {
    if (old[i].entry == 0) continue;
    std::uint32_t j = place_of(old[i].hash);
    while (slots_[j].entry != 0) j = next_place(j);
    slots_[j] = old[i];
  }
  if (old) memory_.release_loose(old);
  return true;
}

}  // namespace kvr
