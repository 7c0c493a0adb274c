/*
 * Turns a folder into the image offsets of its entries, in the order of its clusters, which need
 * not lie side by side on the disk.
 */
#include "installer/fat/fat_entries.h"

namespace install {

std::vector<std::size_t> folder_slots(const fat_layout& layout,
                                      std::span<const std::uint32_t> clusters) {
  std::vector<std::size_t> offsets;
  if (clusters.empty()) {
    for (std::uint32_t i = 0; i < layout.root_entries; ++i) {
      offsets.push_back(layout.root_offset() + std::size_t{i} * fat_entry_bytes);
    }
    return offsets;
  }
  for (const std::uint32_t cluster : clusters) {
    // A 512-byte cluster gives 16 offsets.
    for (std::size_t at = 0; at < layout.cluster_bytes(); at += fat_entry_bytes) {
      offsets.push_back(layout.cluster_offset(cluster) + at);
    }
  }
  return offsets;
}

}  // namespace install
