#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace install {

// The memory DOS hands out to a program beyond its own.
class dos_memory {
 public:
  virtual ~dos_memory() = default;

  // A buffer of the given size, or none when the memory cannot be had.
  virtual std::optional<std::vector<char>> allocate(std::size_t bytes) = 0;
};

}  // namespace install
