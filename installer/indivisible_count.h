#pragma once

#include <atomic>
#include <cstdint>

namespace install {

// A 16-bit count that the main program and an interrupt routine (or, on a host, a reader thread)
// both change, each change in one indivisible step.
class indivisible_count {
 public:
  std::int16_t load() const { return value_; }
  void store(std::int16_t value) { value_ = value; }
#if defined(KVR_DOS)
  // A DOS PC has one processor, where an interrupt comes only between instructions: one
  // read-modify-write instruction on memory is indivisible. No LOCK prefix, which DOSBox
  // mishandles behind an address-size prefix.
  void add_one() { asm volatile("incw %0" : "+m"(value_)); }
  void subtract_one() { asm volatile("decw %0" : "+m"(value_)); }

 private:
  volatile std::int16_t value_ = 0;
#else
  void add_one() { value_.fetch_add(1); }
  void subtract_one() { value_.fetch_sub(1); }

 private:
  std::atomic<std::int16_t> value_ = 0;
#endif
};

}  // namespace install
