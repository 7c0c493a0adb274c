#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "installer/fat/empty_floppy.h"

namespace install {

// Makes `image` an empty FAT floppy image of a standard size, as DOS FORMAT leaves a disk, with
// a serial number of its own. An existing file or link is never opened, let alone replaced:
// the image is written beside it under a temporary name and linked into place, so a failure
// leaves nothing behind. False, with `problem` saying why in a whole sentence, when it was not
// made.
bool make_empty_disk_image(const std::filesystem::path& image, std::uint32_t kilobytes,
                           std::string& problem);

// Makes an empty floppy image and says how much the installer finds free on it, through the same
// drive and free-space arithmetic as an installation; the exit status.
int make_new_disk(const std::filesystem::path& image, std::uint32_t kilobytes);

}  // namespace install
