#pragma once

// The bytes a terminal sends while kvr --try runs, as events: the mouse's
// reports in xterm's SGR form (ESC [ < B ; X ; Y M or m) and the keys, each as
// the PC keystroke (scan code high, character low) that the key would give.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvr {

struct terminal_event {
  enum class kind : std::uint8_t { mouse, key, leave };
  kind what = kind::key;
  // mouse: the pointer's cell, from 0, and the buttons held after the report,
  // as a mouse-table mask (left 4, middle 2, right 1).
  int column = 0;
  int row = 0;
  std::uint8_t buttons = 0;
  // key: the keystroke.
  std::uint16_t keystroke = 0;

  bool operator==(const terminal_event&) const = default;
};

// Reads the terminal's bytes piece by piece: a sequence split between two
// reads is read whole. A lone ESC is the Esc key only once no more bytes
// follow it (the caller says so by `flush` after a short wait). Bytes that
// mean nothing here (a report of another kind, a wheel, a character beyond
// ASCII) are dropped.
class terminal_input {
 public:
  void take(std::string_view bytes, std::vector<terminal_event>& events);
  // The bytes held are all there is: a lone ESC is the Esc key, a cut
  // sequence is dropped.
  void flush(std::vector<terminal_event>& events);
  // True while bytes wait for what follows them.
  bool holding() const { return !pending_.empty(); }

 private:
  // How many bytes of `pending_` the sequence at its start takes; 0 when it
  // is not complete yet.
  std::size_t take_sequence(std::vector<terminal_event>& events);

  std::string pending_;
  std::uint8_t buttons_ = 0;
};

}  // namespace kvr
