#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>

#include "host/whole_files.h"
#include "installer/fat/fat_volume.h"

namespace install {

using kvr::write_all;
// Writes `bytes` into a new, empty file, leaving its runs of zero blocks as holes: a floppy image
// is mostly free space, and holes are neither written nor synced. The file reads back the same.
bool write_all_sparse(int fd, std::span<const std::uint8_t> bytes);
// Fills the buffer from the start of the file; false when the file is shorter or cannot be read.
bool read_all(int fd, std::span<std::uint8_t> bytes);

using kvr::sync_folder;

// A moment of the host's clock as DOS dates a file, in local time; 1 January 1980 for anything
// earlier, which DOS cannot date.
dos_timestamp dos_time_of(std::time_t moment);

}  // namespace install
