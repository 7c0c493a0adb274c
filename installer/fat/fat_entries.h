#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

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

// What one entry of a folder is. A folder's entries end at the first `end`; `dot` is a
// subfolder's "." or "..".
enum class fat_slot { end, free, long_name, label, dot, file, folder };

inline fat_slot kind_of_slot(std::span<const std::uint8_t> entry) {
  if (entry[0] == 0x00) return fat_slot::end;
  if (entry[0] == 0xE5) return fat_slot::free;
  const std::uint8_t attributes = entry[fat_field::attributes];
  if (attributes == fat_attribute::long_name) return fat_slot::long_name;
  if (attributes & fat_attribute::label) return fat_slot::label;
  if (entry[0] == '.') return fat_slot::dot;
  return attributes & fat_attribute::folder ? fat_slot::folder : fat_slot::file;
}

}  // namespace install
