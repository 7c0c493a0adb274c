/*
 * Reads the figures of a FAT12 or FAT16 volume out of a boot sector, writes them back, and judges
 * whether they make sense. read_fat_layout takes the whole image: layout_in gathers the figures
 * unchecked, parameter_fault tests them, and only then is their volume size held against the
 * image. Reading and writing both go through for_each_figure, so a field added there is served in
 * both directions.
 */
#include "installer/fat/fat_layout.h"

#include <type_traits>

namespace install {

namespace {

// FAT12 and FAT16 tell themselves apart by their count of clusters; from this count on a volume
// is FAT32, which no floppy is.
constexpr std::uint32_t fat32_clusters = 65525;

// A power of two shares no bit with the number below it: 512 & 511 is 0, while 768 & 767 leaves
// 512. Zero would pass that test, so it is ruled out first.
bool power_of_two(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Each figure of a layout with its field, for reading and writing alike; the count of sectors,
// which takes one of two fields, is left to the callers.
template <typename Layout, typename Visit>
void for_each_figure(Layout& layout, Visit visit) {
  visit(boot_sector::bytes_per_sector, layout.bytes_per_sector);
  visit(boot_sector::sectors_per_cluster, layout.sectors_per_cluster);
  visit(boot_sector::reserved_sectors, layout.reserved_sectors);
  visit(boot_sector::fat_count, layout.fat_count);
  visit(boot_sector::root_entries, layout.root_entries);
  visit(boot_sector::media, layout.media);
  visit(boot_sector::sectors_per_fat, layout.sectors_per_fat);
}

// Why the parameters cannot be those of a FAT12 or FAT16 volume, or empty when they can.
std::string parameter_fault(std::span<const std::uint8_t> sector, const fat_layout& layout) {
  // EBh and E9h are the two x86 jump opcodes. The tests below run in a set order: sector and
  // cluster sizes are known not to be zero before data_sector() and cluster_count() divide by
  // them.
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
  // The first comparison must stay first: cluster_count() subtracts data_sector() from
  // total_sectors without sign, and would wrap to a huge count.
  if (layout.total_sectors <= layout.data_sector() || layout.cluster_count() == 0) {
    return "its boot sector leaves no room for data";
  }
  if (layout.cluster_count() >= fat32_clusters) return "it is a FAT32 volume, not a floppy";
  // Entries 0 and 1 belong to no cluster but take room in the table. With 2847 clusters the last
  // is 2848, so 2849 entries of 12 bits need 34188 bits, rounded up to 4274 bytes.
  const std::size_t entries = std::size_t{layout.last_cluster()} + 1;
  const std::size_t table_bytes = (entries * static_cast<std::size_t>(layout.fat_bits()) + 7) / 8;
  if (layout.fat_bytes() < table_bytes) {
    return "its allocation table is too small for its clusters";
  }
  return {};
}

}  // namespace

std::uint32_t field_value(std::span<const std::uint8_t> sector, boot_field field) {
  switch (field.width) {
    case 1:
      return sector[field.offset];
    case 2:
      return word_at(sector, field.offset);
    default:
      return double_word_at(sector, field.offset);
  }
}

// A value too large for its field loses its high bits: 300 in a field of one byte is stored as 44.
void put_field(std::span<std::uint8_t> sector, boot_field field, std::uint32_t value) {
  switch (field.width) {
    case 1:
      sector[field.offset] = static_cast<std::uint8_t>(value);
      return;
    case 2:
      put_word(sector, field.offset, value);
      return;
    default:
      put_double_word(sector, field.offset, value);
  }
}

fat_layout layout_in(std::span<const std::uint8_t> sector) {
  fat_layout layout;
  for_each_figure(layout, [&](boot_field field, auto& figure) {
    // The figures differ in type, media being a single byte, so each value is cast to the type of
    // its own figure.
    figure = static_cast<std::remove_reference_t<decltype(figure)>>(field_value(sector, field));
  });
  const std::uint32_t small = field_value(sector, boot_sector::total_sectors);
  layout.total_sectors = small != 0 ? small : field_value(sector, boot_sector::large_total_sectors);
  return layout;
}

void put_layout(std::span<std::uint8_t> sector, const fat_layout& layout) {
  for_each_figure(
      layout, [&](boot_field field, std::uint32_t figure) { put_field(sector, field, figure); });
  // Exactly one of the two fields carries the count, and the other is zeroed: 2880 goes into the
  // small one, 70000 into the large one with 0 in the small, which sends layout_in there.
  const bool small = layout.total_sectors <= 0xFFFF;
  put_field(sector, boot_sector::total_sectors, small ? layout.total_sectors : 0);
  put_field(sector, boot_sector::large_total_sectors, small ? 0 : layout.total_sectors);
}

std::optional<fat_layout> read_fat_layout(std::span<const std::uint8_t> image,
                                          std::string& problem) {
  if (image.size() < boot_sector::bytes) {
    problem = "it is shorter than a boot sector";
    return std::nullopt;
  }
  const fat_layout layout = layout_in(image.first(boot_sector::bytes));
  if (std::string fault = parameter_fault(image, layout); !fault.empty()) {
    problem = std::move(fault);
    return std::nullopt;
  }
  // An image longer than its volume is accepted; only a shorter one is refused.
  if (image.size() < layout.volume_bytes()) {
    problem = "it is shorter than its boot sector says";
    return std::nullopt;
  }
  return layout;
}

}  // namespace install
