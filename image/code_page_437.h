#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvr {

// What each byte shows on a PC's text screen, as UTF-8: the menu lines are
// copied to video memory, where every byte is a glyph of code page 437.
// Apart from 00h, a blank as 20h is, every byte has a character of its own
// (FFh is the no-break space).
// clang-format off
inline constexpr std::array<std::string_view, 256> code_page_437{
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};
// clang-format on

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
