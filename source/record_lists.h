#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <span>
#include <type_traits>

#include "source/arena.h"

namespace kvr {

// Records of one kind in the order they were added, in chunks from the
// arena. A record never moves, so records may point at one another; no
// record needs a link of its own.
class record_chunks {
 public:
  struct chunk {
    chunk* next;
    std::uint32_t count;
    std::uint32_t capacity;
  };

  record_chunks(arena& memory, std::size_t record_size, std::size_t alignment)
      : memory_(memory), record_size_(record_size), alignment_(alignment) {}
  record_chunks(const record_chunks&) = delete;
  record_chunks& operator=(const record_chunks&) = delete;

  // A zero-filled record at the end; null once memory is exhausted.
  void* add();
  std::size_t size() const { return size_; }
  const chunk* first() const { return first_; }
  char* records_of(const chunk* c) const {
    return reinterpret_cast<char*>(const_cast<chunk*>(c)) + records_offset();
  }
  std::size_t record_size() const { return record_size_; }
  // The record at `index`, found chunk by chunk.
  char* at(std::size_t index) const;
  char* last() const {
    return last_ ? records_of(last_) + (last_->count - 1) * record_size_ : nullptr;
  }

 private:
  std::size_t records_offset() const {
    return (sizeof(chunk) + alignment_ - 1) / alignment_ * alignment_;
  }

  arena& memory_;
  std::size_t record_size_;
  std::size_t alignment_;
  chunk* first_ = nullptr;
  chunk* last_ = nullptr;
  std::size_t size_ = 0;
};

// A list of records of type T: add at the end, walk in order.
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
    iterator(const record_chunks* chunks, const record_chunks::chunk* at)
        : chunks_(chunks), chunk_(at) {}
    T& operator*() const {
      return *reinterpret_cast<T*>(chunks_->records_of(chunk_) + index_ * sizeof(T));
    }
    T* operator->() const { return &**this; }
    iterator& operator++() {
      if (++index_ == chunk_->count) {
        chunk_ = chunk_->next;
        index_ = 0;
      }
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const {
      return chunk_ == other.chunk_ && index_ == other.index_;
    }

   private:
    const record_chunks* chunks_ = nullptr;
    const record_chunks::chunk* chunk_ = nullptr;
    std::uint32_t index_ = 0;
  };

  iterator begin() const { return {&chunks_, chunks_.first()}; }
  iterator end() const { return {&chunks_, nullptr}; }
  std::size_t size() const { return chunks_.size(); }
  bool empty() const { return chunks_.size() == 0; }
  T& front() const { return *begin(); }
  T& back() const { return *reinterpret_cast<T*>(chunks_.last()); }
  // Walks the chunks: for tests and the odd look-up, not for loops.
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
  // A zero-filled record at the end of the open run; null once memory is exhausted.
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
