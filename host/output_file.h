#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "host/replacement_file.h"

namespace kvr {

// A file that kvr writes, written as what its name is now allows:
// - a new name, a regular file or a link to one (or a link to nothing) is
//   replaced whole through a temporary file beside the name (a link is
//   replaced, never written through);
// - a character device or a FIFO, or a link to one, is written through:
//   opened, written and closed, never replaced;
// - a name that leads through /proc to a file this process has open (such
//   as /dev/stdout) is written through when that file is standard output or
//   standard error, at the place and in the mode that stream has, and is
//   refused for any other regular file, so nothing is renamed into /dev or
//   /proc and no file is truncated behind a stream's back;
// - anything else (a folder, a socket, a block device) is refused.
// Bytes written through to a terminal are escaped as terminal_output shows text.
class output_file {
 public:
  // The output, or why there is none: words that follow the file's name in
  // a message ("cannot be created: Permission denied", "is a folder...").
  struct opening;
  static opening open(const std::filesystem::path& name);

  output_file(output_file&&) noexcept = default;
  output_file& operator=(output_file&&) = delete;

  // Writes `bytes` and closes the output; a replaced file appears whole or
  // not at all. On failure, the system's reason.
  std::optional<std::string> commit(std::span<const std::uint8_t> bytes);

 private:
  struct written_through {
    explicit written_through(int descriptor) : descriptor(descriptor) {}
    written_through(written_through&& other) noexcept : descriptor(other.descriptor) {
      other.descriptor = -1;
    }
    ~written_through();
    int descriptor;
  };
  explicit output_file(replacement_file file) : how_(std::move(file)) {}
  explicit output_file(written_through device) : how_(std::move(device)) {}

  std::variant<replacement_file, written_through> how_;
};

struct output_file::opening {
  std::optional<output_file> file;
  std::string failure;
};

}  // namespace kvr
