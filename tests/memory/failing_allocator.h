#pragma once

// Test support: this binary replaces every form of the global operator new
// and delete. While armed, the allocations are counted and the chosen one
// fails, as it would when memory is exhausted: the throwing forms throw
// std::bad_alloc, the nothrow forms return null.

#include <cstdint>
#include <ostream>

namespace kvr::memory_test {

enum class failure_mode {
  // Only allocation number `nth` fails: nothing may catch and carry on.
  only_nth,
  // Allocation `nth` and every later one fail: the way out may not allocate.
  nth_and_after,
};

inline void PrintTo(failure_mode mode, std::ostream* out) {
  *out << (mode == failure_mode::only_nth ? "only_nth" : "nth_and_after");
}

// Arms the allocator until the object is destroyed. `nth` counts from 1;
// 0 fails nothing and only counts.
class armed_allocator {
 public:
  armed_allocator(std::uint64_t nth, failure_mode mode);
  armed_allocator(const armed_allocator&) = delete;
  armed_allocator& operator=(const armed_allocator&) = delete;
  ~armed_allocator();

  // Allocations attempted since arming, the failed ones included.
  std::uint64_t attempts() const;
  // Allocations made to fail since arming.
  std::uint64_t failures() const;
};

}  // namespace kvr::memory_test
