#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <span>
#include <type_traits>

#include "source/arena.h"

namespace kvr {

// Records of one kind in the order they were added, in chunks of equal size
// from the arena, with a directory of the chunks: a record never moves, so
// records may point at one another, no record needs a link of its own, and
// the record with a given index is found at once.
class record_chunks {
 public:
  record_chunks(arena& memory, std::size_t record_size, std::size_t alignment);
  record_chunks(const record_chunks&) = delete;
  record_chunks& operator=(const record_chunks&) = delete;

  // Room for a record at the end, for the caller to construct; null once
  // memory is exhausted.
  void* add();
  std::size_t size() const { return size_; }
  char* at(std::size_t index) const {
    return directory_[index >> shift_] + (index & mask_) * record_size_;
  }

 private:
  arena& memory_;
  std::size_t record_size_;
  std::size_t alignment_;
  unsigned shift_ = 0;    // a chunk holds 1 << shift_ records
  std::size_t mask_ = 0;  // (1 << shift_) - 1
  char** directory_ = nullptr;
  std::size_t directory_capacity_ = 0;
  std::size_t size_ = 0;
};

// A list of records of type T: add at the end, walk in order, index.
template <typename T>
class record_list {
  static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>);

 public:
  explicit record_list(arena& memory) : chunks_(memory, sizeof(T), alignof(T)) {}

  // A new record with its default values; null once memory is exhausted.
  T* add() {
    void* place = chunks_.add();
    return place ? new (place) T{} : nullptr;
  }

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    iterator() = default;
    iterator(const record_chunks* chunks, std::size_t index) : chunks_(chunks), index_(index) {}
    T& operator*() const { return *reinterpret_cast<T*>(chunks_->at(index_)); }
    T* operator->() const { return &**this; }
    iterator& operator++() {
      ++index_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const iterator& other) const { return index_ == other.index_; }

   private:
    const record_chunks* chunks_ = nullptr;
    std::size_t index_ = 0;
  };

  iterator begin() const { return {&chunks_, 0}; }
  iterator end() const { return {&chunks_, chunks_.size()}; }
  std::size_t size() const { return chunks_.size(); }
  bool empty() const { return chunks_.size() == 0; }
  T& front() const { return (*this)[0]; }
  T& back() const { return (*this)[size() - 1]; }
  T& operator[](std::size_t index) const { return *reinterpret_cast<T*>(chunks_.at(index)); }

 private:
  record_chunks chunks_;
};

// Records built in runs, each run contiguous: the items of one menu, the
// actions of one list. While a run is open its records may move (to keep it
// contiguous when a chunk fills up), so nothing may point into it until it
// is closed; only one run is open at a time.
class record_runs {
 public:
  record_runs(arena& memory, std::size_t record_size, std::size_t alignment)
      : memory_(memory), record_size_(record_size), alignment_(alignment) {}
  record_runs(const record_runs&) = delete;
  record_runs& operator=(const record_runs&) = delete;

  void begin_run() {
    run_start_ = next_;
    run_length_ = 0;
  }
  // Room for a record at the end of the open run, for the caller to
  // construct; null once memory is exhausted.
  void* add();
  char* run_start() const { return run_length_ ? run_start_ : nullptr; }
  std::uint32_t run_length() const { return run_length_; }

 private:
  arena& memory_;
  std::size_t record_size_;
  std::size_t alignment_;
  char* next_ = nullptr;
  char* end_ = nullptr;
  char* run_start_ = nullptr;
  std::uint32_t run_length_ = 0;
};

template <typename T>
class run_list {
  static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>);

 public:
  explicit run_list(arena& memory) : runs_(memory, sizeof(T), alignof(T)) {}

  void begin_run() { runs_.begin_run(); }
  // A new record with its default values at the end of the open run; null once
  // memory is exhausted. Records of the run added before may have moved.
  T* add() {
    void* place = runs_.add();
    return place ? new (place) T{} : nullptr;
  }
  // The records of the open run, where they lie now.
  std::span<T> run() const { return {reinterpret_cast<T*>(runs_.run_start()), runs_.run_length()}; }

 private:
  record_runs runs_;
};

}  // namespace kvr
