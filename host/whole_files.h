#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace kvr {

// Writes every byte, going on after interruptions. 0 when all were written,
// else the system's error (ENOSPC for a write that took nothing).
int write_all(int fd, std::string_view bytes);
inline int write_all(int fd, std::span<const std::uint8_t> bytes) {
  return write_all(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A rename or a new name in a folder is on the disk only once the folder is
// synced. Not every file system can sync a folder, and a failure puts only
// the rename's durability in doubt, so it is not reported. An empty name is
// the current folder.
void sync_folder(const std::filesystem::path& folder);

}  // namespace kvr
