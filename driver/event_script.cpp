/*
 * Turns a script text into events one line at a time and plays them into a driver core. The reader
 * cuts out a line, splits it into words that point into the caller's text, and fills one event;
 * blank and remark lines are passed over. The first error ends reading for good, with the line
 * counter left on the offending line. The player keeps the mask of held buttons between events, so
 * events must be played in script order.
 */
#include "driver/event_script.h"

#include "language/key_tables.h"

namespace kvr::driver {

namespace {

// A stretch of the script's text.
struct word {
  // Points into the script text without a terminating zero, so reads must stay within the length.
  const char* at = nullptr;
  std::uint32_t length = 0;
};

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the script's word is lowered, so `name` must be given in lower case.
bool same_word(word w, const char* name) {
  std::uint32_t i = 0;
  for (; name[i] != 0; ++i) {
    if (i == w.length || lower(w.at[i]) != name[i]) return false;
  }
  // Rejects a word that merely begins with the name, such as "moved" for "move".
  return i == w.length;
}

bool same_name(word w, std::string_view name) {
  if (w.length != name.size()) return false;
  for (std::uint32_t i = 0; i < w.length; ++i) {
    if (lower(w.at[i]) != lower(name[i])) return false;
  }
  return true;
}

// The button keywords of the mouse statement, indexed by mask.
constexpr const char* combination_names[] = {"none", "right",     "middle",     "middleright",
                                             "left", "leftright", "leftmiddle", "leftmiddleright"};

// The words of one line, read from left to right.
class line_words {
 public:
  // Nothing is copied: the text must outlive this object and the words it hands out.
  line_words(const char* at, std::uint32_t length) : at_(at), end_(at + length) {}

  void skip_blanks() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\t')) ++at_;
  }
  // The rest of the line is blank or a remark.
  bool at_end() {
    skip_blanks();
    return at_ == end_ || *at_ == '#';
  }
  // At the end of the line this gives an empty word, which the callers' own checks then reject. A
  // "#" inside a word does not start a remark: "4#x" stays one word.
  word next() {
    skip_blanks();
    const char* start = at_;
    while (at_ != end_ && *at_ != ' ' && *at_ != '\t') ++at_;
    return {start, static_cast<std::uint32_t>(at_ - start)};
  }
  // A quoted character may be a blank: its word ends at the closing quote.
  word next_key() {
    skip_blanks();
    if (end_ - at_ >= 3 && (*at_ == '\'' || *at_ == '"') && at_[2] == *at_) {
      // Four quotes in a row are taken whole; otherwise the word is three characters long. For ' '
      // the blank is kept, where next() would stop after the first quote.
      const std::uint32_t length = end_ - at_ >= 4 && at_[1] == *at_ && at_[3] == *at_ ? 4 : 3;
      const word quoted{at_, length};
      at_ += length;
      return quoted;
    }
    return next();
  }

 private:
  const char* at_;
  const char* end_;
};

// A decimal number with an optional sign, within `limit` either way.
bool read_number(word w, std::int32_t limit, std::int32_t& value) {
  std::uint32_t i = 0;
  bool negative = false;
  if (i < w.length && (w.at[i] == '-' || w.at[i] == '+')) negative = w.at[i++] == '-';
  if (i == w.length) return false;
  std::int32_t magnitude = 0;
  for (; i < w.length; ++i) {
    if (w.at[i] < '0' || w.at[i] > '9') return false;
    magnitude = magnitude * 10 + (w.at[i] - '0');
    // Checking after each digit keeps the sum from overflowing: with a limit of 32767 it never
    // exceeds 327679 before this test. `value` is untouched on failure.
    if (magnitude > limit) return false;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

bool read_digits(word w, std::uint32_t base, std::uint16_t& value) {
  if (w.length == 0) return false;
  std::uint32_t total = 0;
  for (std::uint32_t i = 0; i < w.length; ++i) {
    const char c = lower(w.at[i]);
    // Starting at `base` makes any character that is no digit fail the range test below. In base
    // 10 an "a" becomes 10 and fails too.
    std::uint32_t digit = base;
    if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
    if (digit >= base) return false;
    // "1c0d" in base 16 runs 1, 28, 448, 7181.
    total = total * base + digit;
    if (total > 0xFFFF) return false;
  }
  value = static_cast<std::uint16_t>(total);
  return true;
}

// What stands between "[" and "]", or a key name alone.
bool read_key_name(word w, std::uint16_t& keystroke) {
  if (w.length > 2 && w.at[0] == '&' && lower(w.at[1]) == 'h') {
    return read_digits({w.at + 2, w.length - 2}, 16, keystroke);
  }
  if (w.length > 2 && w.at[0] == '&' && lower(w.at[1]) == 'd') {
    return read_digits({w.at + 2, w.length - 2}, 10, keystroke);
  }
  for (const key_name& name : key_name_table) {
    if (same_name(w, name.name)) {
      keystroke = name.code;
      return true;
    }
  }
  return false;
}

bool read_key(word w, std::uint16_t& keystroke) {
  const auto character = [&](char c) {
    keystroke = character_keystroke(static_cast<unsigned char>(c));
    return true;
  };
  if (w.length == 0) return false;
  const char quote = w.at[0];
  if (quote == '\'' || quote == '"') {
    if (w.length == 3 && w.at[2] == quote) return character(w.at[1]);
    // A doubled quote character is the quote itself, as in a menu source.
    if (w.length == 4 && w.at[1] == quote && w.at[2] == quote && w.at[3] == quote) {
      return character(quote);
    }
    return false;
  }
  // Tested before the brackets, so a lone "[" is a character and the length minus 2 below cannot
  // wrap.
  if (w.length == 1) return character(w.at[0]);
  if (w.at[0] == '[' && w.at[w.length - 1] == ']') {
    return read_key_name({w.at + 1, w.length - 2}, keystroke);
  }
  return read_key_name(w, keystroke);
}

}  // namespace

bool event_script_reader::fail(const char* message) {
  error_ = message;
  // Moving to the end stops later calls as well; returning false lets callers return the failure
  // directly.
  at_ = length_;
  return false;
}

bool event_script_reader::next(script_event& event) {
  // read_line() returns false for an empty line and for an error alike; the error test tells them
  // apart.
  while (at_ < length_ && error_ == nullptr) {
    if (read_line(event)) return true;
  }
  return false;
}

// Reads the line at `at_`: true when it held an event.
bool event_script_reader::read_line(script_event& event) {
  std::uint32_t end = at_;
  while (end < length_ && text_[end] != '\n') ++end;
  std::uint32_t stop = end;
  // Without this, a carriage return would stick to the last word of the line and spoil its match.
  if (stop > at_ && text_[stop - 1] == '\r') --stop;
  line_words words(text_ + at_, stop - at_);
  // Moves on before parsing, so an empty line still makes progress. The last line may lack a
  // newline.
  at_ = end < length_ ? end + 1 : end;
  ++line_;
  if (words.at_end()) return false;

  // Clears what the previous event left: the button check relies on a zero mask, and a bare tick
  // on a count of 1.
  event = {};
  event.line = line_;
  const word name = words.next();
  if (same_word(name, "move")) {
    event.kind = event_kind::move;
    if (!read_number(words.next(), max_script_move, event.dx) ||
        !read_number(words.next(), max_script_move, event.dy)) {
      return fail("move takes two numbers of mickeys, each from -32767 to 32767");
    }
  } else if (same_word(name, "press") || same_word(name, "release")) {
    event.kind = same_word(name, "press") ? event_kind::press : event_kind::release;
    const word button = words.next();
    if (same_word(button, "left")) event.buttons = button_left;
    if (same_word(button, "middle")) event.buttons = button_middle;
    if (same_word(button, "right")) event.buttons = button_right;
    if (event.buttons == 0) return fail("expected left, middle or right");
  } else if (same_word(name, "buttons")) {
    event.kind = event_kind::buttons;
    const word held = words.next();
    std::uint8_t mask = 0;
    while (mask < 8 && !same_word(held, combination_names[mask])) ++mask;
    if (mask == 8) return fail("expected none or a button combination, such as leftright");
    event.buttons = mask;
  } else if (same_word(name, "key")) {
    event.kind = event_kind::key;
    if (!read_key(words.next_key(), event.keystroke)) {
      return fail("expected a key: a character, 'A', or a key name such as [f9] or [&h1c0d]");
    }
  } else if (same_word(name, "tick")) {
    event.kind = event_kind::tick;
    if (!words.at_end()) {
      std::int32_t count = 0;
      if (!read_number(words.next(), max_script_ticks, count) || count < 1) {
        return fail("tick takes a count from 1 to 10000");
      }
      event.count = static_cast<std::uint32_t>(count);
    }
  } else if (same_word(name, "screen")) {
    event.kind = event_kind::screen;
  } else {
    return fail("unknown event: expected move, press, release, buttons, key, tick or screen");
  }
  if (!words.at_end()) return fail("unexpected text after the event");
  return true;
}

void event_player::play(const script_event& event) {
  switch (event.kind) {
    case event_kind::move:
      core_.motion(event.dx, event.dy);
      break;
    case event_kind::press:
      // The core is given the whole mask, not the change: with left held (4), pressing right sends
      // 5, and releasing left then sends 1.
      held_ |= event.buttons;
      core_.buttons(held_);
      break;
    case event_kind::release:
      held_ &= static_cast<std::uint8_t>(~event.buttons);
      core_.buttons(held_);
      break;
    case event_kind::buttons:
      held_ = event.buttons;
      core_.buttons(held_);
      break;
    case event_kind::key:
      core_.key_pressed(event.keystroke);
      break;
    case event_kind::tick:
      for (std::uint32_t tick = 0; tick < event.count; ++tick) core_.tick();
      break;
    // Nothing reaches the core; the caller acts on this event.
    case event_kind::screen:
      break;
  }
}

}  // namespace kvr::driver
