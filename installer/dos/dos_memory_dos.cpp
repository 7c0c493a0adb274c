/*
 * Hands out zero-filled buffers after testing the heap for room; zero bytes skip the test.
 */
#include "installer/dos/dos_memory_dos.h"

#include "dos/program_heap.h"

namespace install {

std::optional<std::vector<char>> dos_heap_memory::allocate(std::size_t bytes) {
  if (bytes > 0 && !dos::program_heap().has_room(bytes)) return std::nullopt;
  return std::vector<char>(bytes);
}

}  // namespace install
