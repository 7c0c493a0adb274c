#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace install {

// What a file that the installer wrote holds, so that a later run can tell that file from any
// other: its length and a checksum (32-bit FNV-1a) of its bytes.
struct content_mark {
  std::uint32_t size = 0;
  std::uint32_t checksum = 2166136261u;

  void add(std::span<const char> bytes);
  void add(std::span<const std::uint8_t> bytes);
  bool operator==(const content_mark&) const = default;
};

// Eight upper-case hexadecimal digits.
std::string hex_of(std::uint32_t value);

}  // namespace install
