#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "installer/fat/fat_layout.h"

namespace install {

// A folder is a list of 32-byte entries; these are the fields of one.
namespace fat_field {
inline constexpr std::size_t name = 0;  // 11 bytes, see fat_names.h
inline constexpr std::size_t attributes = 11;
inline constexpr std::size_t time = 22;
inline constexpr std::size_t date = 24;
inline constexpr std::size_t cluster = 26;
inline constexpr std::size_t size = 28;
}  // namespace fat_field

inline constexpr std::size_t fat_entry_bytes = 32;

namespace fat_attribute {
inline constexpr std::uint8_t label = 0x08;
inline constexpr std::uint8_t folder = 0x10;
inline constexpr std::uint8_t archive = 0x20;
// The four low attributes together mark a part of a long name, which DOS does not see.
inline constexpr std::uint8_t long_name = 0x0F;
}  // namespace fat_attribute

// The first byte of an entry's name field that marks it free, and the one that ends the folder:
// no entry after it is looked at.
inline constexpr std::uint8_t free_entry_mark = 0xE5;
inline constexpr std::uint8_t end_of_folder_mark = 0x00;

// The offsets in the image of a folder's entries, in order: those of the root folder's fixed area
// when `clusters` is empty, else those of the folder's clusters. The one walk over a folder's
// entries that the volume and its check both take.
std::vector<std::size_t> folder_slots(const fat_layout& layout,
                                      std::span<const std::uint32_t> clusters);

// What one entry of a folder is. A folder's entries end at the first `end`; `dot` is a
// subfolder's "." or "..".
enum class fat_slot { end, free, long_name, label, dot, file, folder };

inline fat_slot kind_of_slot(std::span<const std::uint8_t> entry) {
  if (entry[0] == end_of_folder_mark) return fat_slot::end;
  if (entry[0] == free_entry_mark) return fat_slot::free;
  const std::uint8_t attributes = entry[fat_field::attributes];
  if (attributes == fat_attribute::long_name) return fat_slot::long_name;
  if (attributes & fat_attribute::label) return fat_slot::label;
  if (entry[0] == '.') return fat_slot::dot;
  return attributes & fat_attribute::folder ? fat_slot::folder : fat_slot::file;
}

}  // namespace install
