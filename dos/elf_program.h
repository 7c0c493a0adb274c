#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dos {

// What the EXE writer needs of a linked 32-bit ELF file: its sections by name and its symbols.
struct elf_section {
  std::uint32_t address = 0;
  std::uint32_t size = 0;
  std::vector<std::uint8_t> bytes;  // empty for a section without contents in the file (.bss)
};

struct elf_program {
  std::map<std::string, elf_section> sections;
  std::map<std::string, std::uint32_t> symbols;
};

// None, with the reason in `problem`, for a file that is not a little-endian 32-bit ELF file or
// whose tables point outside it.
std::optional<elf_program> read_elf_program(std::span<const std::uint8_t> file,
                                            std::string& problem);

}  // namespace dos
