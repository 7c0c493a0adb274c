#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace install {

// The back-up name of a file whose own back-up name is taken by an earlier back-up: that name
// with a number in place of its last characters, as OLDPE1.PRO for OLDPE.PRO and 1.
inline std::string numbered_backup_name(std::string_view name, int number) {
  const std::size_t dot = std::min(name.find('.'), name.size());
  const std::string_view stem = name.substr(0, dot);
  const std::string digits = std::to_string(number);
  return std::string(stem.substr(0, std::min(stem.size(), 8 - digits.size()))) + digits +
         std::string(name.substr(dot));
}

// Back-up names are numbered from 1 to this.
inline constexpr int last_backup_number = 99;

}  // namespace install
