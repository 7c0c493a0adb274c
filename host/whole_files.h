#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace kvr {

// Writes every byte, going on after interruptions; false on a failed or short
// write, errno then saying why (ENOSPC for a write that took nothing).
bool write_all(int fd, std::string_view bytes);
inline bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  return write_all(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A rename or a new name in a folder is on the disk only once the folder is
// synced. Not every file system can sync a folder, and a failure puts only
// the rename's durability in doubt, so it is not reported. An empty name is
// the current folder.
void sync_folder(const std::filesystem::path& folder);

}  // namespace kvr
