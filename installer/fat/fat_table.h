#pragma once

#include <cstdint>
#include <span>

#include "installer/fat/fat_layout.h"

namespace install {

// The cluster entries of a volume's allocation tables, 12 or 16 bits each. They are read from the
// first table and written to every table, so that the copies stay equal.
class fat_table {
 public:
  explicit fat_table(const fat_layout& layout) : layout_(layout) {}

  std::uint32_t get(std::span<const std::uint8_t> image, std::uint32_t cluster) const;
  void set(std::span<std::uint8_t> image, std::uint32_t cluster, std::uint32_t value) const;

  // The entry that ends a chain as DOS writes it, and whether an entry ends a chain.
  std::uint32_t end_mark() const { return twelve() ? 0xFFF : 0xFFFF; }
  bool ends_chain(std::uint32_t value) const { return value >= (twelve() ? 0xFF8u : 0xFFF8u); }
  bool is_bad(std::uint32_t value) const { return value == (twelve() ? 0xFF7u : 0xFFF7u); }

 private:
  bool twelve() const { return layout_.fat_bits() == 12; }
  void set_in(std::span<std::uint8_t> image, std::size_t table, std::uint32_t cluster,
              std::uint32_t value) const;

  fat_layout layout_;
};

}  // namespace install
