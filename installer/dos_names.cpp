/*
 * Folds case and takes DOS file names apart. The public functions share upper_letter, so a split
 * name, an upper-cased text and a comparison agree on which bytes are the same letter, whatever
 * the locale.
 */
#include "installer/dos_names.h"

#include <algorithm>

namespace install {

namespace {

char upper_letter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_letter(char c) {
  const char upper = upper_letter(c);
  return upper >= 'A' && upper <= 'Z';
}

}  // namespace

std::string upper_case(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), upper_letter);
  return result;
}

bool equal_ignoring_case(std::string_view left, std::string_view right) {
  return left.size() == right.size() &&
         std::equal(left.begin(), left.end(), right.begin(),
                    [](char a, char b) { return upper_letter(a) == upper_letter(b); });
}

std::optional<dos_name> split_dos_name(std::string_view name) {
  dos_name result;
  if (name.size() >= 2 && is_letter(name[0]) && name[1] == ':') {
    result.drive = upper_letter(name[0]);
    name.remove_prefix(2);
  }
  // Tested after the drive is taken off, so "c:" alone is empty and refused, while "c:a.txt" gives
  // drive C and path "A.TXT".
  if (name.empty() || name.find_first_of("*?") != std::string_view::npos) return std::nullopt;
  result.path = upper_case(name);
  return result;
}

}  // namespace install
