#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace install {

// The floppy sizes, in KB, that make_empty_disk_image formats: those of the PC's 5.25" and
// 3.5" drives.
inline constexpr std::uint32_t standard_floppy_sizes[] = {160, 180,  320,  360,
                                                          720, 1200, 1440, 2880};

// Makes `image` an empty FAT floppy image of a standard size, as DOS FORMAT would leave it. An
// existing file is never replaced: the image is formatted beside it under a temporary name and
// linked into place, so a failure leaves nothing behind. False, with `problem` saying why in a
// whole sentence, when it was not made.
bool make_empty_disk_image(const std::filesystem::path& image, std::uint32_t kilobytes,
                           std::string& problem);

}  // namespace install
