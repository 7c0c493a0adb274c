#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>

#include "installer/fat/fat_volume.h"

namespace install {

// Writes every byte, going on after interruptions; false on a failed or short write.
bool write_all(int fd, std::span<const std::uint8_t> bytes);
// Writes `bytes` into a new, empty file, leaving its runs of zero blocks as holes: a floppy image is
// mostly free space, and holes are neither written nor synced. The file reads back the same.
bool write_all_sparse(int fd, std::span<const std::uint8_t> bytes);
// Fills the buffer from the start of the file; false when the file is shorter or cannot be read.
bool read_all(int fd, std::span<std::uint8_t> bytes);

// A rename or a new name in a folder is on the disk only once the folder is synced; a failure
// puts only that in doubt, so it is not reported.
void sync_folder(const std::filesystem::path& folder);

// A moment of the host's clock as DOS dates a file, in local time; 1 January 1980 for anything
// earlier, which DOS cannot date.
dos_timestamp dos_time_of(std::time_t moment);

}  // namespace install
