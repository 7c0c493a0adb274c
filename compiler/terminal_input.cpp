#include "compiler/terminal_input.h"

#include <algorithm>

#include "language/key_tables.h"

namespace kvr {

namespace {

constexpr char escape = '\x1b';
constexpr char control_c = '\x03';

// The code of a key the source language names; 0 for none.
std::uint16_t named_key(std::string_view name) {
  const auto found = std::find_if(key_name_table.begin(), key_name_table.end(),
                                  [&](const key_name& key) { return key.name == name; });
  return found != key_name_table.end() ? found->code : 0;
}

// The key with xterm's modifier parameter (1 + shift 1, alt 2, ctrl 4): its
// Ctrl, Alt or Shift form where the PC has one, else the key itself.
std::uint16_t modified_key(std::string_view name, int modifier) {
  const int held = modifier > 1 ? modifier - 1 : 0;
  for (const auto& [bit, prefix] : {std::pair{4, "c-"}, std::pair{2, "a-"}, std::pair{1, "s-"}}) {
    if ((held & bit) == 0) continue;
    if (const std::uint16_t code = named_key(std::string(prefix) + std::string(name))) return code;
  }
  return named_key(name);
}

// The key of a CSI sequence that ends in `final` (ESC [ A) or in "~" after
// a number (ESC [ 5 ~), with a modifier after ";".
std::uint16_t csi_key(char final, int number, int modifier) {
  static constexpr std::pair<char, std::string_view> by_final[] = {
      {'A', "up"},    {'B', "down"}, {'C', "right"}, {'D', "left"}, {'H', "home"}, {'F', "end"},
      {'Z', "s-tab"}, {'P', "f1"},   {'Q', "f2"},    {'R', "f3"},   {'S', "f4"}};
  static constexpr std::pair<int, std::string_view> by_number[] = {
      {1, "home"}, {2, "ins"}, {3, "del"}, {4, "end"}, {5, "pgup"}, {6, "pgdn"},
      {7, "home"}, {8, "end"}, {11, "f1"}, {12, "f2"}, {13, "f3"},  {14, "f4"},
      {15, "f5"},  {17, "f6"}, {18, "f7"}, {19, "f8"}, {20, "f9"},  {21, "f10"}};
  if (final == '~') {
    for (const auto& [n, name] : by_number) {
      if (n == number) return modified_key(name, modifier);
    }
    return 0;
  }
  for (const auto& [f, name] : by_final) {
    if (f == final) return modified_key(name, modifier);
  }
  return 0;
}

// The keystroke of one byte the keyboard sent by itself.
std::optional<terminal_event> byte_event(char byte) {
  const auto c = static_cast<unsigned char>(byte);
  if (byte == control_c || byte == 'q') return terminal_event{.what = terminal_event::kind::leave};
  if (c >= 0x80) return std::nullopt;  // beyond ASCII: no PC key types it
  // Terminals send DEL for the backspace key.
  const std::uint16_t code = c == 0x7F ? named_key("backspace") : character_keystroke(c);
  return terminal_event{.what = terminal_event::kind::key, .keystroke = code};
}

// Numbers separated by ";"; a missing one is 0. Nothing for other bytes.
std::optional<std::vector<int>> parameters(std::string_view text) {
  std::vector<int> numbers(1, 0);
  for (const char c : text) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 100000);
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

}  // namespace

void terminal_input::take(std::string_view bytes, std::vector<terminal_event>& events) {
  pending_.append(bytes);
  std::size_t used = 0;
  while (used < pending_.size()) {
    if (pending_[used] != escape) {
      if (auto event = byte_event(pending_[used])) events.push_back(*event);
      ++used;
      continue;
    }
    pending_.erase(0, used);
    used = take_sequence(events);
    if (used == 0) return;  // waits for the rest
  }
  pending_.clear();
}

void terminal_input::flush(std::vector<terminal_event>& events) {
  if (pending_ == std::string(1, escape)) {
    events.push_back({.what = terminal_event::kind::key, .keystroke = named_key("esc")});
  }
  pending_.clear();
}

std::size_t terminal_input::take_sequence(std::vector<terminal_event>& events) {
  const std::string_view text = pending_;
  if (text.size() < 2) return 0;
  const char introducer = text[1];
  if (introducer == 'O') {  // SS3: ESC O and one letter
    if (text.size() < 3) return 0;
    const char final = text[2];
    const std::uint16_t code = final == 'M' ? named_key("enter") : csi_key(final, 0, 0);
    if (code != 0) events.push_back({.what = terminal_event::kind::key, .keystroke = code});
    return 3;
  }
  if (introducer != '[') {
    // Alt and a key: the PC's Alt form of a letter or digit, else the key alone.
    const std::uint16_t alt = named_key(std::string("a-") + introducer);
    if (alt != 0) {
      events.push_back({.what = terminal_event::kind::key, .keystroke = alt});
      return 2;
    }
    events.push_back({.what = terminal_event::kind::key, .keystroke = named_key("esc")});
    return 1;
  }
  // CSI: parameter bytes 30h-3Fh, intermediate bytes 20h-2Fh, a final byte 40h-7Eh.
  std::size_t end = 2;
  while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x3F) ++end;
  if (end == text.size()) return 0;
  const char final = text[end];
  if (final < 0x40 || final > 0x7E) return end;  // broken: dropped up to the stray byte
  const std::string_view body = text.substr(2, end - 2);
  if (!body.empty() && body[0] == '<' && (final == 'M' || final == 'm')) {
    const auto numbers = parameters(body.substr(1));
    if (numbers && numbers->size() == 3 && (*numbers)[1] >= 1 && (*numbers)[2] >= 1) {
      const int code = (*numbers)[0];
      const bool motion = (code & 32) != 0;
      const bool wheel = (code & 64) != 0;
      static constexpr std::uint8_t masks[] = {4, 2, 1, 0};  // left, middle, right, none
      const std::uint8_t mask = wheel ? 0 : masks[code & 3];
      if (!motion && mask != 0) {
        buttons_ = final == 'M' ? buttons_ | mask : buttons_ & ~mask;
      }
      if (!wheel || motion) {
        events.push_back({.what = terminal_event::kind::mouse,
                          .column = (*numbers)[1] - 1,
                          .row = (*numbers)[2] - 1,
                          .buttons = buttons_});
      }
    }
    return end + 1;
  }
  if (const auto numbers = parameters(body)) {
    const int number = (*numbers)[0];
    const int modifier = numbers->size() > 1 ? (*numbers)[1] : 0;
    if (const std::uint16_t code = csi_key(final, number, modifier)) {
      events.push_back({.what = terminal_event::kind::key, .keystroke = code});
    }
  }
  return end + 1;
}

}  // namespace kvr
