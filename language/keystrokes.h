#pragma once

#include <cstdint>

#include "language/parser.h"

namespace kvr {

// Reads a quoted text at the position, with each doubled quote character
// reduced to one, and keeps it in the compilation's memory; none when the
// next item is not quoted text.
stored_text read_text(parser& p);

// Reads "(" keys ")" and returns the one shared record holding that sequence
// (none only when memory ran out).
keystroke_sequence* read_keystrokes(parser& p);

// Reads what stands between "[" and "]": "&d" or "&h" digits, or a key name.
std::uint16_t read_key_item(parser& p);

}  // namespace kvr
