/*
 * Replaces the global operator new and delete so that a test can count allocations and make a
 * chosen one fail. Each form of new goes through allocate, which asks should_fail before it
 * touches the heap; the throwing forms add allocate_or_throw, which turns null into
 * std::bad_alloc. An armed_allocator only switches and reads the one shared state, so two alive at
 * once would share counts, and the second would restart them. Blocks come from malloc or
 * aligned_alloc, which is why each delete is a plain free.
 */
#include "tests/memory/failing_allocator.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace kvr::memory_test {

namespace {

// The one piece of mutable global state in the tree: operator new is global,
// so the switch that makes it fail has to be too. One thread uses it.
struct allocator_state {
  bool armed = false;
  std::uint64_t nth = 0;
  failure_mode mode = failure_mode::only_nth;
  std::uint64_t attempts = 0;
  std::uint64_t failures = 0;
};

// Reached through a function because operator new may run while static objects elsewhere are still
// being set up.
allocator_state& state() {
  static allocator_state instance;
  return instance;
}

// Counts the attempt; true when this one is to fail.
bool should_fail() {
  allocator_state& s = state();
  // Returns before counting, so allocations outside an armed stretch do not shift the numbering.
  if (!s.armed) return false;
  ++s.attempts;
  // With nth 3, only_nth fails attempt 3 and lets 4 through, while nth_and_after fails 3, 4 and
  // the rest. With nth 0 nothing fails.
  const bool fail =
      s.nth != 0 && (s.mode == failure_mode::only_nth ? s.attempts == s.nth : s.attempts >= s.nth);
  if (fail) ++s.failures;
  return fail;
}

void* allocate(std::size_t size, std::size_t alignment) noexcept {
  if (should_fail()) return nullptr;
  // operator new must not return null for size 0, but malloc(0) may, and that would pass for
  // exhausted memory.
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  // aligned_alloc wants a size that is a multiple of the alignment.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

// A null from the real heap throws just as a chosen failure does; no new-handler is called first.
void* allocate_or_throw(std::size_t size, std::size_t alignment) {
  void* block = allocate(size, alignment);
  if (!block) throw std::bad_alloc();
  return block;
}

}  // namespace

armed_allocator::armed_allocator(std::uint64_t nth, failure_mode mode) {
  // Sets both counts back to 0, so numbering starts afresh with each arming.
  state() = {true, nth, mode, 0, 0};
}

armed_allocator::~armed_allocator() { state().armed = false; }

std::uint64_t armed_allocator::attempts() const { return state().attempts; }
std::uint64_t armed_allocator::failures() const { return state().failures; }

}  // namespace kvr::memory_test

namespace {
using kvr::memory_test::allocate;
using kvr::memory_test::allocate_or_throw;
// The forms without an alignment pass this, which sends them down the malloc branch.
constexpr std::size_t plain = alignof(std::max_align_t);
std::size_t aligned(std::align_val_t alignment) { return static_cast<std::size_t>(alignment); }
}  // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size, plain); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, plain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, plain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, plain);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(size, aligned(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(size, aligned(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, aligned(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, aligned(alignment));
}

// free takes blocks of both malloc and aligned_alloc, and null, so the size and alignment the
// other forms receive are not needed.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}
