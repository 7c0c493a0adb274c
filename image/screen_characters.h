#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "language/code_page_437_unicode.h"

namespace kvr {

// How text in code page 437 is printed: as its characters in UTF-8, or, where
// the locale's character set is another one, as ASCII stand-ins.
enum class text_charset { utf8, ascii };

// The ASCII stand-in of a byte, one character for one screen cell: printable
// ASCII as it is, blanks as blanks, lines of box drawing as "-", "=" and "|",
// their corners and junctions as "+", shades and blocks as "#", and "?" for
// every other character, so that no control byte reaches a terminal.
constexpr char ascii_stand_in(std::uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  switch (byte) {
    case 0x00:
    case 0xFF:
      return ' ';
    case 0xC4:
      return '-';
    case 0xCD:
      return '=';
    case 0xB3:
    case 0xBA:
      return '|';
    case 0xB0:
    case 0xB1:
    case 0xB2:
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE:
      return '#';
    default:
      return byte >= 0xB4 && byte <= 0xDA ? '+' : '?';
  }
}

// The character a screen cell shows, in the charset.
inline std::string_view screen_character(std::uint8_t byte, text_charset charset) {
  static constexpr auto stand_ins = [] {
    std::array<char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) table[byte] = ascii_stand_in(byte);
    return table;
  }();
  if (charset == text_charset::utf8) return code_page_437[byte];
  return {&stand_ins[byte], 1};
}

// Code page 437 text in UTF-8: ASCII (its control bytes included) as it is,
// every other byte as its character.
inline std::string utf8_from_code_page_437(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += byte < 0x80 ? std::string_view(&c, 1) : code_page_437[byte];
  }
  return text;
}

}  // namespace kvr
