#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "installer/destination_changes.h"
#include "installer/platform.h"

namespace install {

// Release-disk files are named without a drive and live on the default drive; destination files
// are named by the destination prefix ("B:") followed by the file name. Every operation prints
// its own messages.

// The length rounded up to a multiple of 512; -1 for a name DOS would not take (wildcards, a
// drive that does not exist), -2 for a file that is not there.
std::int32_t file_size(dos_disks& system, std::string_view name);

// Free bytes on the drive (1 for A:), -1 when the drive does not exist.
std::int32_t free_space(dos_disks& system, int drive);

// Copies a release-disk file of the expected size (from file_size) with progress marks, through
// the run's destination changes; after a failure its message is printed and the destination is
// as it was.
bool copy_file(destination_changes& changes, std::string_view source_name,
               std::string_view destination_name, std::int32_t expected_size);

// Renames a destination file, never over an existing one; new_name is a bare file name. True when
// renamed.
bool rename_on_destination(platform& system, std::string_view prefix, std::string_view old_name,
                           std::string_view new_name);
void restore_on_destination(platform& system, std::string_view prefix, std::string_view old_name,
                            std::string_view new_name);
// Prints that a destination file could not be renamed, with the disks' reason when they tell it.
void unable_to_rename(platform& system, const std::string& composed_old_name,
                      std::string_view new_name);
// True when a file was deleted; a missing file is no error.
bool delete_on_destination(platform& system, std::string_view prefix, std::string_view name);

}  // namespace install
