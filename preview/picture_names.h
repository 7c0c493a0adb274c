#pragma once

// The names of a program's menu pictures: the menu's number in image order,
// zero-padded to the same width for every menu of the program (two digits
// at least), then "-" and its label when the source gave one: "01-main",
// "02", "03-fkeys". The number makes every name distinct and keeps `ls` in
// image order; the label says which menu it is.

#include <optional>
#include <string>
#include <string_view>

namespace kvr {

// The stem for menu `index` (from 0) of `count`. The label is kept to the
// characters that are safe in a file name everywhere: ASCII letters, digits
// and "_"; any other byte (a label's byte may have its high bit set) becomes
// "_".
std::string picture_stem(std::size_t index, std::size_t count,
                         const std::optional<std::string>& label);

// The picture of every menu side by side.
inline constexpr std::string_view overview_stem = "all";

}  // namespace kvr
