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

  // How a walk along a cluster chain ended.
  enum class chain_stop {
    end_mark,      // the chain ended as it should
    off_the_disk,  // a cluster before 2 or after the last one (a chain from 0 is empty)
    free_cluster,  // an entry of 0 in the middle of the chain
    bad_cluster,
    stopped,  // visit asked to stop
  };

  // Walks the chain from `start`, calling visit(cluster) for each cluster on it, which gives
  // false to stop there; the one walk that the volume and its check both take.
  template <typename Visit>
  chain_stop walk(std::span<const std::uint8_t> image, std::uint32_t start, Visit visit) const {
    for (std::uint32_t cluster = start;;) {
      if (cluster < 2 || cluster > layout_.last_cluster()) return chain_stop::off_the_disk;
      if (!visit(cluster)) return chain_stop::stopped;
      const std::uint32_t next = get(image, cluster);
      if (ends_chain(next)) return chain_stop::end_mark;
      if (next == 0) return chain_stop::free_cluster;
      if (is_bad(next)) return chain_stop::bad_cluster;
      cluster = next;
    }
  }

 private:
  bool twelve() const { return layout_.fat_bits() == 12; }
  void set_in(std::span<std::uint8_t> image, std::size_t table, std::uint32_t cluster,
              std::uint32_t value) const;

  fat_layout layout_;
};

}  // namespace install
