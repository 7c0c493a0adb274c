#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace dos {

// A small-model program as DOS loads it: the code segment, then, at the next paragraph, the
// initialised start of the data segment, which DOS extends with memory of undefined contents up
// to data_memory_size. The data segment is also the stack segment.
struct exe_layout {
  std::span<const std::uint8_t> code;
  std::span<const std::uint8_t> data;
  std::uint32_t data_memory_size = 0;  // the whole data segment: data, its uninitialised part,
                                       // the heap and the stack; at most 64 KB
  std::uint16_t entry = 0;             // the start's offset in the code segment
  std::uint16_t stack_top = 0;         // SP at the start, an offset in the data segment
};

inline constexpr std::size_t exe_header_size = 32;

// The EXE file: a header without relocations (the program reaches its segments through CS and
// SS alone), the code padded to a paragraph, the data.
std::vector<std::uint8_t> make_exe(const exe_layout& layout);

}  // namespace dos
