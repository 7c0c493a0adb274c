#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "host/signal_cleanup.h"

namespace kvr {

// A file that appears whole or not at all: bytes go to a temporary file
// beside the target, which replaces the target only when everything was
// written and closed. Until then an older target stays as it was, and a
// signal that ends the process removes the temporary file. A target that is
// a link is replaced by the file, never written through; a target that is
// neither a link nor a regular file (a folder, a device) is never replaced.
class replacement_file {
 public:
  // Creates the temporary file; nothing when the folder does not allow it,
  // and then `failure`, when given, receives the system's reason. The new
  // file gets the permission bits of the regular file it replaces, or the
  // usual ones for a new file.
  static std::optional<replacement_file> create(const std::filesystem::path& target,
                                                std::string* failure = nullptr);

  replacement_file(replacement_file&& other) noexcept;
  replacement_file& operator=(replacement_file&&) = delete;
  ~replacement_file();

  // Writes, closes and renames over the target, then makes the rename
  // durable. On failure the temporary file is removed and the reason
  // returned.
  std::optional<std::string> commit(std::span<const std::uint8_t> bytes);

  // The two halves of `commit`, for a caller that replaces several files
  // together: `write` writes and closes the temporary file, and only once
  // every file is written does `replace` rename each over its target. Each
  // removes the temporary file and returns the reason when it fails.
  std::optional<std::string> write(std::span<const std::uint8_t> bytes);
  std::optional<std::string> replace();

  // Why `target` may not be replaced ("it is a folder"), or nothing: a
  // caller that replaces several files asks for each before writing any.
  static std::optional<std::string> refusal(const std::filesystem::path& target);

 private:
  replacement_file(std::filesystem::path target, std::filesystem::path folder,
                   signal_cleanup_entry temporary, int descriptor)
      : target_(std::move(target)),
        folder_(std::move(folder)),
        temporary_(std::move(temporary)),
        descriptor_(descriptor) {}
  std::optional<std::string> write_and_close(std::span<const std::uint8_t> bytes);
  void discard();

  std::filesystem::path target_;
  std::filesystem::path folder_;  // "." for a target without one
  signal_cleanup_entry temporary_;
  int descriptor_ = -1;
};

}  // namespace kvr
