#include "source/pointer_table.h"

namespace kvr {

namespace {
constexpr std::uint32_t first_shift = 4;
}  // namespace

pointer_table::~pointer_table() {
  if (slots_) memory_.release_loose(slots_);
}

void pointer_table::insert(void** slot, void* record) {
  *slot = record;
  ++count_;
  // Above three quarters full the table doubles; if that finds no memory the
  // run has stopped, and the fuller table still works for what is left.
  if (count_ * 4 > capacity_ * 3) grow();
}

bool pointer_table::grow() {
  const std::uint32_t shift = slots_ ? shift_ + 1 : first_shift;
  const std::uint32_t capacity = std::uint32_t{1} << shift;
  auto** fresh = static_cast<void**>(memory_.allocate_loose(capacity * sizeof(void*)));
  if (!fresh) return false;
  void** old = slots_;
  const std::uint32_t old_capacity = capacity_;
  slots_ = fresh;
  capacity_ = capacity;
  shift_ = shift;
  for (std::uint32_t i = 0; i < old_capacity; ++i) {
    if (!old[i]) continue;
    std::uint32_t j = place_of(hash_of_(old[i]));
    while (slots_[j]) j = (j + 1) & (capacity_ - 1);
    slots_[j] = old[i];
  }
  if (old) memory_.release_loose(old);
  return true;
}

}  // namespace kvr
