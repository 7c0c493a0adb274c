/*
 * Builds a picture's file stem from its number, padded to the digits of the menu count, and its
 * label with unsafe bytes replaced.
 */
#include "preview/picture_names.h"

#include <algorithm>

namespace kvr {

namespace {

constexpr int least_digits = 2;

bool safe_in_file_name(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string picture_stem(std::size_t index, std::size_t count,
                         const std::optional<std::string>& label) {
  const std::size_t width = std::max<std::size_t>(least_digits, std::to_string(count).size());
  std::string stem = std::to_string(index + 1);
  // The inner min keeps the unsigned difference from wrapping when the number is already wider.
  stem.insert(0, width - std::min(width, stem.size()), '0');
  if (label && !label->empty()) {
    stem += '-';
    for (const char c : *label) stem += safe_in_file_name(c) ? c : '_';
  }
  return stem;
}

}  // namespace kvr
