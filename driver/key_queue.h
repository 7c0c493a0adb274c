#pragma once

// Keystrokes that found the keyboard buffer full, in the order they were
// typed; the timer tick types them as room appears.

#include <cstdint>

namespace kvr::driver {

class key_queue {
 public:
  static constexpr std::uint16_t capacity = 64;

  // False when the queue is full: the keystroke is lost.
  bool push(std::uint16_t keystroke) {
    if (count_ == capacity) return false;
    keys_[(first_ + count_) % capacity] = keystroke;
    ++count_;
    return true;
  }
  std::uint16_t front() const { return keys_[first_]; }
  void pop() {
    first_ = static_cast<std::uint16_t>((first_ + 1) % capacity);
    --count_;
  }
  void clear() { first_ = count_ = 0; }
  bool empty() const { return count_ == 0; }
  std::uint16_t size() const { return count_; }

 private:
  std::uint16_t keys_[capacity];  // read only where push() wrote
  std::uint16_t first_ = 0;
  std::uint16_t count_ = 0;
};

}  // namespace kvr::driver
