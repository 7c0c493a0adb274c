#pragma once

#include <cstdint>

#include "source/arena.h"

namespace kvr {

// A flat hash table (open addressing, linear probing) of pointers to records
// that hold their own fixed-size keys: one array, no allocation per look-up.
// The slots come from the arena's loose memory, and the old array is given
// back whenever the table grows.
class pointer_table {
 public:
  using hash_of_record = std::uint32_t (*)(const void* record);

  pointer_table(arena& memory, hash_of_record hash_of) : memory_(memory), hash_of_(hash_of) {}
  pointer_table(const pointer_table&) = delete;
  pointer_table& operator=(const pointer_table&) = delete;
  ~pointer_table();

  // The slot that holds the record with key hash `hash` for which `same`
  // holds, or else the empty slot where such a record belongs; null when
  // memory is exhausted.
  template <typename Same>
  void** find(std::uint32_t hash, Same same) {
    if (!slots_ && !grow()) return nullptr;
    for (std::uint32_t i = place_of(hash);; i = (i + 1) & (capacity_ - 1)) {
      if (!slots_[i] || same(slots_[i])) return &slots_[i];
    }
  }

  // Puts `record` into the empty slot that `find` returned. The slot is not
  // valid afterwards: the table may have grown.
  void insert(void** slot, void* record);

  std::uint32_t size() const { return count_; }

 private:
  std::uint32_t place_of(std::uint32_t hash) const {
    // Fibonacci hashing: the high bits of the product spread any key's hash.
    return static_cast<std::uint32_t>(hash * 2654435769u) >> (32 - shift_);
  }
  bool grow();

  arena& memory_;
  hash_of_record hash_of_;
  void** slots_ = nullptr;
  std::uint32_t capacity_ = 0;
  std::uint32_t shift_ = 0;  // capacity_ is 1 << shift_
  std::uint32_t count_ = 0;
};

// FNV-1a, 32 bits: the hash of the keys of labels and keystroke sequences.
class key_hash {
 public:
  void add(std::uint8_t byte) { value_ = (value_ ^ byte) * 16777619u; }
  std::uint32_t value() const { return value_; }

 private:
  std::uint32_t value_ = 2166136261u;
};

}  // namespace kvr
