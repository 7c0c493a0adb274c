#pragma once

// Code page 437, the character set of the PC's text screen, beside Unicode:
// the character each byte shows, and back. Menu texts are code page 437
// bytes; sources written in a modern editor hold them as UTF-8.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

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

// One character of UTF-8: its code point and the bytes it takes.
struct utf8_character {
  char32_t code = 0;
  std::size_t length = 0;
};

// The character that `text` begins with; none when `text` is empty or its
// first bytes are not well-formed UTF-8 (a continuation byte without a
// lead, a sequence cut short, an overlong form, a surrogate, a value past
// U+10FFFF).
constexpr std::optional<utf8_character> decode_utf8(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return utf8_character{lead, 1};
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    code = code << 6 | (byte & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return std::nullopt;
  return utf8_character{code, length};
}

namespace code_page_437_detail {

// The bytes with a character of their own beyond ASCII's: 01h-1Fh and 7Fh
// (the glyphs the screen shows for them) and 80h-FFh, by character.
using reverse_entry = std::pair<char32_t, std::uint8_t>;

constexpr bool has_glyph_of_its_own(std::size_t byte) {
  return byte >= 0x80 || (byte >= 0x01 && byte < 0x20) || byte == 0x7F;
}

constexpr auto make_reverse_table() {
  std::array<reverse_entry, 0x80 + 0x1F + 1> table{};
  std::size_t n = 0;
  for (std::size_t byte = 0; byte < code_page_437.size(); ++byte) {
    if (has_glyph_of_its_own(byte)) {
      table[n++] = {decode_utf8(code_page_437[byte])->code, static_cast<std::uint8_t>(byte)};
    }
  }
  std::sort(table.begin(), table.end());
  return table;
}

inline constexpr auto reverse_table = make_reverse_table();

}  // namespace code_page_437_detail

// The byte of code page 437 that shows `c`, if any: ASCII is itself, and the
// characters of 80h-FFh and the glyphs shown for the control bytes 01h-1Fh
// and 7Fh ("☺" for 01h, "⌂" for 7Fh) are their bytes.
constexpr std::optional<std::uint8_t> code_page_437_byte(char32_t c) {
  if (c < 0x80) return static_cast<std::uint8_t>(c);
  using code_page_437_detail::reverse_table;
  const auto found = std::lower_bound(reverse_table.begin(), reverse_table.end(),
                                      code_page_437_detail::reverse_entry{c, 0});
  if (found == reverse_table.end() || found->first != c) return std::nullopt;
  return found->second;
}

}  // namespace kvr
