#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace install {

// The name field of a folder entry: eight characters of name and three of extension, each part
// padded with blanks ("M_LOTUS COM").
using short_name = std::array<char, 11>;

// The name field for one DOS file name, upper-cased as DOS stores it: "m_lotus.com" gives
// "M_LOTUS COM". None for anything DOS would not take as the name of one entry of a folder:
// an empty name, more than eight characters before the dot or three after it, wildcards, drive
// or folder separators, blanks and the other characters DOS forbids, "." and "..".
std::optional<short_name> to_short_name(std::string_view name);

// "M_LOTUS.COM" for a name field as stored, the extension's dot only when there is one.
std::string readable_name(std::span<const std::uint8_t> field);

// Whether a stored name field is the name, without regard to the case of ASCII letters.
bool same_short_name(std::span<const std::uint8_t> field, const short_name& name);

}  // namespace install
