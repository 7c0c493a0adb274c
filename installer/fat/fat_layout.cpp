#include "installer/fat/fat_layout.h"

namespace install {

namespace {

constexpr std::size_t boot_sector_bytes = 512;
// FAT12 and FAT16 tell themselves apart by their count of clusters; from this count on a volume
// is FAT32, which no floppy is.
constexpr std::uint32_t fat32_clusters = 65525;

bool power_of_two(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

fat_layout parameters(std::span<const std::uint8_t> sector) {
  fat_layout layout;
  layout.bytes_per_sector = word_at(sector, 0x0B);
  layout.sectors_per_cluster = sector[0x0D];
  layout.reserved_sectors = word_at(sector, 0x0E);
  layout.fat_count = sector[0x10];
  layout.root_entries = word_at(sector, 0x11);
  layout.total_sectors =
      word_at(sector, 0x13) != 0 ? word_at(sector, 0x13) : double_word_at(sector, 0x20);
  layout.media = sector[0x15];
  layout.sectors_per_fat = word_at(sector, 0x16);
  return layout;
}

// Why the parameters cannot be those of a FAT12 or FAT16 volume, or empty when they can.
std::string parameter_fault(std::span<const std::uint8_t> sector, const fat_layout& layout) {
  if (sector[0] != 0xEB && sector[0] != 0xE9) return "its boot sector does not begin with a jump";
  if (!power_of_two(layout.bytes_per_sector) || layout.bytes_per_sector < 512 ||
      layout.bytes_per_sector > 4096) {
    return "its boot sector gives no valid sector size";
  }
  if (!power_of_two(layout.sectors_per_cluster)) {
    return "its boot sector gives no valid cluster size";
  }
  if (layout.reserved_sectors == 0) return "its boot sector gives no reserved sectors";
  if (layout.fat_count == 0 || layout.sectors_per_fat == 0) {
    return "its boot sector gives no allocation table";
  }
  if (layout.fat_count > 2) return "its boot sector gives more than two allocation tables";
  if (layout.root_entries == 0) return "its boot sector gives no root folder";
  if (layout.media != 0xF0 && layout.media < 0xF8) return "its boot sector gives no media type";
  if (layout.total_sectors <= layout.data_sector() || layout.cluster_count() == 0) {
    return "its boot sector leaves no room for data";
  }
  if (layout.cluster_count() >= fat32_clusters) return "it is a FAT32 volume, not a floppy";
  const std::size_t entries = std::size_t{layout.last_cluster()} + 1;
  const std::size_t table_bytes = (entries * static_cast<std::size_t>(layout.fat_bits()) + 7) / 8;
  if (layout.fat_bytes() < table_bytes) {
    return "its allocation table is too small for its clusters";
  }
  return {};
}

}  // namespace

std::optional<fat_layout> read_fat_layout(std::span<const std::uint8_t> image,
                                          std::string& problem) {
  if (image.size() < boot_sector_bytes) {
    problem = "it is shorter than a boot sector";
    return std::nullopt;
  }
  const fat_layout layout = parameters(image.first(boot_sector_bytes));
  if (std::string fault = parameter_fault(image, layout); !fault.empty()) {
    problem = std::move(fault);
    return std::nullopt;
  }
  if (image.size() < layout.volume_bytes()) {
    problem = "it is shorter than its boot sector says";
    return std::nullopt;
  }
  return layout;
}

}  // namespace install
