// Linked into a test build of a DOS program only: when the program ends, one more line on
// standard output tells the deepest use of its heap and of its stack.

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/dos_services.h"
#include "dos/program_heap.h"

extern "C" {
// Laid out by the linker script and the start file, which fills the stack with the pattern.
extern std::byte __heap_end[];
extern std::byte __stack_top[];
extern std::uint16_t dos_stack_bottom;
}

namespace {

constexpr std::byte stack_pattern{0xA5};

std::size_t stack_used() {
  const auto* bottom = reinterpret_cast<const std::byte*>(std::uintptr_t{dos_stack_bottom});
  const std::byte* untouched = bottom;
  while (untouched < __stack_top && *untouched == stack_pattern) ++untouched;
  return static_cast<std::size_t>(__stack_top - untouched);
}

}  // namespace

extern "C" void dos_report_memory() {
  const dos::heap& heap = dos::program_heap();
  const auto stack_size = static_cast<std::size_t>(__stack_top - __heap_end);
  dos::print("Memory: heap " + std::to_string(heap.high_water()) + " of " +
             std::to_string(heap.size()) + " bytes, stack " + std::to_string(stack_used()) +
             " of " + std::to_string(stack_size) + " bytes\r\n");
}
