#include "lsp/key_names.h"

#include <array>
#include <cstdio>

#include "language/key_tables.h"
#include "language/scanner.h"

namespace kvr::lsp {

namespace {

struct keycap {
  std::string_view name;  // the key name without its modifier
  std::string_view shown;
};

// Keys whose name is not their keycap; single letters, digits and signs are
// their own, upper case.
constexpr std::array<keycap, 18> keycaps{{
    {"tab", "Tab"},
    {"home", "Home"},
    {"up", "Up arrow"},
    {"pgup", "PgUp"},
    {"left", "Left arrow"},
    {"right", "Right arrow"},
    {"end", "End"},
    {"down", "Down arrow"},
    {"pgdn", "PgDn"},
    {"ins", "Ins"},
    {"del", "Del"},
    {"prtsc", "PrtSc"},
    {"esc", "Esc"},
    {"enter", "Enter"},
    {"backspace", "Backspace"},
    {"backtab", "Shift+Tab"},
    {"plus", "+ on the keypad"},
    {"minus", "- on the keypad"},
}};

struct modifier {
  std::string_view prefix;
  std::string_view shown;
};

constexpr std::array<modifier, 3> modifiers{{{"s-", "Shift+"}, {"c-", "Ctrl+"}, {"a-", "Alt+"}}};

std::string keycap_of(std::string_view name) {
  for (const keycap& key : keycaps) {
    if (key.name == name) return std::string(key.shown);
  }
  std::string shown(name);
  for (char& c : shown) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return shown;
}

// No digits at all give 0, as the compiler reads them.
std::optional<std::uint16_t> digits_value(std::string_view digits, unsigned base) {
  std::uint16_t value = 0;
  for (const char c : digits) {
    const char folded = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    unsigned digit = base;
    if (folded >= '0' && folded <= '9') digit = static_cast<unsigned>(folded - '0');
    if (folded >= 'a' && folded <= 'f') digit = static_cast<unsigned>(folded - 'a' + 10);
    if (digit >= base) return std::nullopt;
    // The compiler keeps the low 16 bits, as DOS arithmetic does.
    value = static_cast<std::uint16_t>(value * base + digit);
  }
  return value;
}

}  // namespace

std::string key_description(std::string_view written) {
  std::string name(written);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const modifier& m : modifiers) {
    // "c--" is Ctrl and "-"; a name of one character has no modifier.
    if (name.size() > m.prefix.size() && name.starts_with(m.prefix)) {
      return std::string(m.shown) + keycap_of(std::string_view(name).substr(m.prefix.size()));
    }
  }
  return keycap_of(name);
}

std::optional<std::uint16_t> key_item_code(std::string_view item) {
  if (match_prefix(item, "&d")) return digits_value(item.substr(2), 10);
  if (match_prefix(item, "&h")) return digits_value(item.substr(2), 16);
  // Blanks may stand around a name.
  const std::size_t first = item.find_first_not_of(' ');
  const std::size_t last = item.find_last_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  item = item.substr(first, last - first + 1);
  for (const key_name& key : key_name_table) {
    if (item.size() == key.name.size() && match_prefix(item, key.name)) return key.code;
  }
  return std::nullopt;
}

std::string key_codes_text(std::uint16_t code) {
  char text[48];
  std::snprintf(text, sizeof text, "scan code %02Xh, character code %02Xh", code >> 8, code & 0xFF);
  return text;
}

}  // namespace kvr::lsp
