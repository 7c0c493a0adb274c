#pragma once

// What the key names of keystroke sequences stand for, in words an editor shows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvr::lsp {

// The key a name of the key-name table is (written in any case), as its
// keycap and modifiers read: "Ctrl+F1", "Alt+-", "Shift+Tab".
std::string key_description(std::string_view name);

// The code of the key that `item` (what stands between "[" and "]") gives:
// a key name, in any case, or "&d" decimal or "&h" hexadecimal digits; none
// for anything the compiler refuses.
std::optional<std::uint16_t> key_item_code(std::string_view item);

// "scan code 1Eh, character code 01h".
std::string key_codes_text(std::uint16_t code);

}  // namespace kvr::lsp
