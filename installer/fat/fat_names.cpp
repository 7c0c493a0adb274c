/*
 * Converts between file names as typed and the padded eleven-byte field of a folder entry, and
 * compares such fields. to_short_name splits at the first dot and lets fill check, upper-case and
 * copy each part; readable_name goes the other way. Both swap the free entry mark and 05h in the
 * first byte.
 */
#include "installer/fat/fat_names.h"

#include <algorithm>

#include "installer/fat/fat_entries.h"

namespace install {

namespace {

// A name field whose first byte is the free entry mark marks a free entry, so a name beginning
// with that character is stored with 05h in its place.
constexpr std::uint8_t stored_e5 = 0x05;

// The cast to unsigned keeps characters from 80h up allowed where char is signed; as negative
// numbers they would fail the comparison with 20h.
bool allowed(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && std::string_view(" \"*+,./:;<=>?[\\]|").find(c) == std::string_view::npos;
}

char upper(std::uint8_t byte) {
  return static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
}

bool fill(std::string_view part, std::span<char> field) {
  if (part.size() > field.size() || !std::all_of(part.begin(), part.end(), allowed)) return false;
  for (std::size_t i = 0; i < part.size() && i < field.size(); ++i) {
    field[i] = upper(static_cast<std::uint8_t>(part[i]));
  }
  return true;
}

}  // namespace

std::optional<short_name> to_short_name(std::string_view name) {
  // Any later dot stays in the extension, where allowed refuses it: "A.B.C" splits into "A" and
  // "B.C".
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  short_name field;
  field.fill(' ');
  if (base.empty() || (dot != std::string_view::npos && extension.empty()) ||
      !fill(base, std::span(field).first(8)) || !fill(extension, std::span(field).last(3))) {
    return std::nullopt;
  }
  if (static_cast<std::uint8_t>(field[0]) == free_entry_mark)
    field[0] = static_cast<char>(stored_e5);
  return field;
}

std::string readable_name(std::span<const std::uint8_t> field) {
  std::string name;
  for (std::size_t i = 0; i < 8 && field[i] != ' '; ++i) {
    name += static_cast<char>(i == 0 && field[0] == stored_e5 ? free_entry_mark : field[i]);
  }
  std::string extension;
  for (std::size_t i = 8; i < 11 && field[i] != ' '; ++i) extension += static_cast<char>(field[i]);
  return extension.empty() ? name : name + "." + extension;
}

bool same_short_name(std::span<const std::uint8_t> field, const short_name& name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Only the stored side is folded, so `name` must already be in upper case, as to_short_name
    // gives it.
    if (upper(field[i]) != name[i]) return false;
  }
  return true;
}

}  // namespace install
