#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvr {

// What a named input gave: its bytes, or why there are none in words that
// follow the file's name in a message ("cannot be opened: No such file or
// directory", "is a FIFO, not a regular file").
struct input_file_bytes {
  std::optional<std::vector<std::uint8_t>> bytes;
  std::string failure;
};

// The first `limit` bytes (or fewer) of the regular file `name`. Anything
// else (a FIFO, a device, a folder) is refused before a byte is read: a FIFO
// with no writer never holds the run, and a device is never opened.
input_file_bytes read_regular_file(const std::string& name, std::size_t limit);

}  // namespace kvr
