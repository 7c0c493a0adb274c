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

// A field of a boot sector: where it lies and how many bytes it takes (1, 2 or 4 for a number).
struct boot_field {
  std::size_t offset;
  std::size_t width;
};

// The fields of the boot sector, the one table that reading and writing a volume's layout use.
namespace boot_sector {
inline constexpr std::size_t bytes = 512;
inline constexpr boot_field maker{0x03, 8};
inline constexpr boot_field bytes_per_sector{0x0B, 2};
inline constexpr boot_field sectors_per_cluster{0x0D, 1};
inline constexpr boot_field reserved_sectors{0x0E, 2};
inline constexpr boot_field fat_count{0x10, 1};
inline constexpr boot_field root_entries{0x11, 2};
inline constexpr boot_field total_sectors{0x13, 2};  // 0 when the count needs large_total_sectors
inline constexpr boot_field media{0x15, 1};
inline constexpr boot_field sectors_per_fat{0x16, 2};
inline constexpr boot_field sectors_per_track{0x18, 2};
inline constexpr boot_field heads{0x1A, 2};
inline constexpr boot_field large_total_sectors{0x20, 4};
inline constexpr boot_field extended_signature{0x26,
                                               1};  // 29h: the three fields after it are there
inline constexpr boot_field serial{0x27, 4};
inline constexpr boot_field label{0x2B, 11};
inline constexpr boot_field file_system{0x36, 8};
inline constexpr std::size_t program = 0x3E;
inline constexpr boot_field signature{0x1FE, 2};  // 55h AAh
}  // namespace boot_sector

// The number in a boot sector's field, and the field set to a number.
std::uint32_t field_value(std::span<const std::uint8_t> sector, boot_field field);
void put_field(std::span<std::uint8_t> sector, boot_field field, std::uint32_t value);

// The figures of a layout in a boot sector, read and written by the same list of fields.
fat_layout layout_in(std::span<const std::uint8_t> sector);
void put_layout(std::span<std::uint8_t> sector, const fat_layout& layout);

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
