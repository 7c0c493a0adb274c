#pragma once

#include <array>

// What the characters of a menu source are to the scanner. Only the low 7
// bits of a character count outside quoted text.
namespace kvr {

constexpr bool is_name_start(unsigned char c) {
  c &= 0x7F;
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

constexpr bool is_digit(unsigned char c) {
  c &= 0x7F;
  return c >= '0' && c <= '9';
}

constexpr bool is_quote_char(unsigned char c) { return c == '\'' || c == '"'; }

// ASCII letters without regard to case: the folded form is lower case.
constexpr unsigned char fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Every word the scanner reads runs over this: for a character that can
// stand in a name, its folded form; 0 for any other. Looked up, not worked out.
inline constexpr std::array<unsigned char, 256> name_folds = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_name_start(byte) || is_digit(byte)) table[c] = fold(byte);
  }
  return table;
}();

constexpr bool is_name_char(unsigned char c) { return name_folds[c] != 0; }

}  // namespace kvr
