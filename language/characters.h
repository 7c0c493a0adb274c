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

// Every word the scanner reads runs over these: looked up, not worked out.
inline constexpr std::array<bool, 256> name_chars = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] =
        is_name_start(static_cast<unsigned char>(c)) || is_digit(static_cast<unsigned char>(c));
  }
  return table;
}();

constexpr bool is_name_char(unsigned char c) { return name_chars[c]; }

constexpr bool is_quote_char(unsigned char c) { return c == '\'' || c == '"'; }

// ASCII letters without regard to case: the folded form is lower case.
constexpr unsigned char fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace kvr
