#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace install {

// Where the parts of a FAT12 or FAT16 volume lie, as the parameter block of its boot sector
// gives them. Offsets count bytes from the start of the image.
struct fat_layout {
  std::uint32_t bytes_per_sector = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t reserved_sectors = 0;
  std::uint32_t fat_count = 0;
  std::uint32_t root_entries = 0;
  std::uint32_t total_sectors = 0;
  std::uint32_t sectors_per_fat = 0;
  std::uint8_t media = 0;

  std::uint32_t cluster_bytes() const { return bytes_per_sector * sectors_per_cluster; }
  std::size_t fat_bytes() const { return std::size_t{sectors_per_fat} * bytes_per_sector; }
  std::size_t fat_offset(std::uint32_t copy) const {
    return (std::size_t{reserved_sectors} + std::size_t{copy} * sectors_per_fat) * bytes_per_sector;
  }
  std::uint32_t root_sectors() const {
    return (root_entries * 32 + bytes_per_sector - 1) / bytes_per_sector;
  }
  std::size_t root_offset() const { return fat_offset(fat_count); }
  std::uint32_t data_sector() const {
    return reserved_sectors + fat_count * sectors_per_fat + root_sectors();
  }
  // Data clusters are numbered from 2 to cluster_count() + 1.
  std::uint32_t cluster_count() const {
    return (total_sectors - data_sector()) / sectors_per_cluster;
  }
  std::uint32_t last_cluster() const { return cluster_count() + 1; }
  int fat_bits() const { return cluster_count() < 4085 ? 12 : 16; }
  std::size_t cluster_offset(std::uint32_t cluster) const {
    return (std::size_t{data_sector()} + std::size_t{cluster - 2} * sectors_per_cluster) *
           bytes_per_sector;
  }
  std::size_t volume_bytes() const { return std::size_t{total_sectors} * bytes_per_sector; }
};

// The layout that the boot sector of `image` describes. None, with `problem` saying why (a
// clause such as "its boot sector gives no valid sector size"), when it describes no FAT12 or
// FAT16 volume that `image` holds whole.
std::optional<fat_layout> read_fat_layout(std::span<const std::uint8_t> image,
                                          std::string& problem);

// Little-endian words of the on-disk structures.
inline std::uint32_t word_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return bytes[offset] | (std::uint32_t{bytes[offset + 1]} << 8);
}
inline std::uint32_t double_word_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return word_at(bytes, offset) | (word_at(bytes, offset + 2) << 16);
}
inline void put_word(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
inline void put_double_word(std::span<std::uint8_t> bytes, std::size_t offset,
                            std::uint32_t value) {
  put_word(bytes, offset, value & 0xFFFF);
  put_word(bytes, offset + 2, value >> 16);
}

}  // namespace install
