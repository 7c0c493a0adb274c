#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "language/parser.h"

namespace kvr {

// A quoted text may hold at most this many characters.
inline constexpr std::size_t max_text_length = 80;

// Reads a quoted text at the position, with each doubled quote character
// reduced to one; nothing when the next item is not quoted text.
std::optional<std::string> read_text(parser& p);

// Reads "(" keys ")" and returns the one shared record holding that sequence.
keystroke_sequence* read_keystrokes(parser& p);

// Reads what stands between "[" and "]": "&d" or "&h" digits, or a key name.
std::uint16_t read_key_item(parser& p);

// The keystroke code that types character `c`.
std::uint16_t character_keystroke(unsigned char c);

}  // namespace kvr
