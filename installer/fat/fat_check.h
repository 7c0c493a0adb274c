#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "installer/fat/fat_layout.h"

namespace install {

// What is damaged in a FAT12 or FAT16 volume whose layout has been read, or empty when nothing
// is: allocation tables that differ or do not begin with the media type, and in the tree of
// folders from the root an entry whose cluster chain runs past the end of the disk, into a free
// or bad cluster, or into itself, two entries that share a cluster, a file whose size does not
// match its chain, a folder without clusters, and two entries of one name in a folder. Clusters
// that no entry reaches are not looked at: they only waste room.
std::string volume_damage(std::span<const std::uint8_t> image, const fat_layout& layout);

}  // namespace install
