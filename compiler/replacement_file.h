#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace kvr {

// A file that appears whole or not at all: bytes go to a temporary file
// beside the target, which replaces the target only when everything was
// written and closed. Until then an older target stays as it was.
class replacement_file {
 public:
  // Creates the temporary file; nothing when the folder does not allow it.
  static std::optional<replacement_file> create(const std::filesystem::path& target);

  replacement_file(replacement_file&& other) noexcept;
  replacement_file& operator=(replacement_file&&) = delete;
  ~replacement_file();

  // Writes, closes and renames over the target. On failure the temporary
  // file is removed and the reason returned.
  std::optional<std::string> commit(std::span<const std::uint8_t> bytes);

 private:
  replacement_file(std::filesystem::path target, std::string temporary, int descriptor)
      : target_(std::move(target)), temporary_(std::move(temporary)), descriptor_(descriptor) {}
  void discard();

  std::filesystem::path target_;
  std::string temporary_;
  int descriptor_ = -1;
};

}  // namespace kvr
