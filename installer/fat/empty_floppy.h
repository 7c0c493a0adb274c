#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace install {

// The floppy sizes, in KB, of the PC's 5.25" and 3.5" drives.
inline constexpr std::uint32_t standard_floppy_sizes[] = {160, 180,  320,  360,
                                                          720, 1200, 1440, 2880};
// The largest of them in bytes: a larger file is no floppy.
inline constexpr std::uint32_t largest_floppy_bytes = std::end(standard_floppy_sizes)[-1] * 1024;

// What a new disk is called: its volume label (up to 11 characters, blank for none) and the
// serial number in its boot sector.
struct volume_name {
  std::string label;
  std::uint32_t serial = 0;
};

// The bytes of an empty floppy of a standard size as DOS FORMAT leaves it: a boot sector whose
// program says that the disk cannot start the PC, two empty allocation tables, an empty root
// folder (holding the label when there is one) and free data clusters. None for any other size
// or a label DOS would not take.
std::optional<std::vector<std::uint8_t>> empty_floppy_image(std::uint32_t kilobytes,
                                                            const volume_name& name = {});

// "160, 180, 320, 360, 720, 1200, 1440 or 2880", or with other words between the sizes.
std::string standard_floppy_size_list(std::string_view between = ", ",
                                      std::string_view before_last = " or ");

}  // namespace install
