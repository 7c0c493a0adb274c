#include "installer/fat/fat_table.h"

namespace install {

// A 12-bit entry n lies in the two bytes at n + n / 2: an even one in the low 12 bits of their
// word, an odd one in the high 12.
std::uint32_t fat_table::get(std::span<const std::uint8_t> image, std::uint32_t cluster) const {
  const std::size_t table = layout_.fat_offset(0);
  if (!twelve()) return word_at(image, table + std::size_t{cluster} * 2);
  const std::uint32_t word = word_at(image, table + cluster + cluster / 2);
  return cluster % 2 == 1 ? word >> 4 : word & 0xFFF;
}

void fat_table::set(std::span<std::uint8_t> image, std::uint32_t cluster,
                    std::uint32_t value) const {
  for (std::uint32_t copy = 0; copy < layout_.fat_count; ++copy) {
    set_in(image, layout_.fat_offset(copy), cluster, value);
  }
}

void fat_table::set_in(std::span<std::uint8_t> image, std::size_t table, std::uint32_t cluster,
                       std::uint32_t value) const {
  if (!twelve()) {
    put_word(image, table + std::size_t{cluster} * 2, value);
    return;
  }
  const std::size_t at = table + cluster + cluster / 2;
  const std::uint32_t word = word_at(image, at);
  const std::uint32_t merged = cluster % 2 == 1 ? (word & 0x000F) | ((value & 0xFFF) << 4)
                                                : (word & 0xF000) | (value & 0xFFF);
  put_word(image, at, merged);
}

}  // namespace install
