#pragma once

#include <cstdint>

#include "source/arena.h"
#include "source/record_lists.h"

namespace kvr {

// A flat hash table (open addressing, linear probing) that finds records of
// a list by their keys: each slot holds a key's full hash and the record's
// index in its list, so a probe looks at a record only when the hashes agree,
// and growing never looks at one. No allocation per look-up; the slots come
// from the arena's loose memory, the old ones given back whenever it grows.
class record_index {
 public:
  struct slot {
    std::uint32_t hash;
    std::uint32_t entry;  // the record's index + 1; 0 for an empty slot
  };

  explicit record_index(arena& memory) : memory_(memory) {}
  record_index(const record_index&) = delete;
  record_index& operator=(const record_index&) = delete;
  ~record_index();

  // The slot of the record whose key has hash `hash` and for which
  // `same(index)` holds, or else the empty slot where it belongs; null when
  // memory is exhausted.
  template <typename Same>
  slot* find(std::uint32_t hash, Same same) {
    if (!slots_ && !grow()) return nullptr;
    for (std::uint32_t i = place_of(hash);; i = next_place(i)) {
      slot& s = slots_[i];
      if (s.entry == 0 || (s.hash == hash && same(s.entry - 1))) return &s;
    }
  }

  // Puts the record with list index `index` into the empty slot that `find`
  // returned for `hash`. The slot is not valid afterwards: the table may grow.
  void insert(slot* empty, std::uint32_t hash, std::uint32_t index);

  std::uint32_t size() const { return count_; }

 private:
  // The hash spread by Fibonacci hashing, then scaled to the capacity by a
  // multiplication, so that the capacity need not be a power of two.
  std::uint32_t place_of(std::uint32_t hash) const {
    const std::uint32_t spread = hash * 2654435769u;
    return static_cast<std::uint32_t>((std::uint64_t{spread} * capacity_) >> 32);
  }
  std::uint32_t next_place(std::uint32_t i) const { return i + 1 == capacity_ ? 0 : i + 1; }
  bool grow();

  arena& memory_;
  slot* slots_ = nullptr;
  std::uint32_t capacity_ = 0;
  std::uint32_t count_ = 0;
};

// The record of `list` whose key has hash `hash` and for which `same(record)`
// holds, found through `index`; else a new record at the end of the list,
// given its key by `fill`, which the index learns. Null when memory is exhausted.
template <typename T, typename Same, typename Fill>
T* find_or_add(record_list<T>& list, record_index& index, std::uint32_t hash, Same same,
               Fill fill) {
  record_index::slot* slot = index.find(hash, [&](std::uint32_t at) { return same(list[at]); });
  if (!slot) return nullptr;
  if (slot->entry != 0) return &list[slot->entry - 1];
  const auto at = static_cast<std::uint32_t>(list.size());
  T* record = list.add();
  if (!record) return nullptr;
  fill(*record);
  index.insert(slot, hash, at);
  return record;
}

// FNV-1a, 32 bits: the hash of the keys of labels and keystroke sequences.
class key_hash {
 public:
  void add(std::uint8_t byte) { value_ = (value_ ^ byte) * 16777619u; }
  std::uint32_t value() const { return value_; }

 private:
  std::uint32_t value_ = 2166136261u;
};

}  // namespace kvr
