#pragma once

// Scripts of mouse and keyboard events, one event a line, for `kvr --try
// --events`, the browser page and the tests (the events are written down in
// doc/driver.md):
//
//   move DX DY          motion in mickeys (right and down positive)
//   press BUTTON        left, middle or right goes down
//   release BUTTON      ... and up again
//   buttons HELD        the buttons held now: none, or a combination keyword
//                       such as left, leftright, leftmiddleright
//   key KEY             a key pressed on the keyboard: a character (A, 'A',
//                       ' '), or a key name as a menu source writes it
//                       ([f9], f9, [&h1c0d], [&d13])
//   tick [N]            N timer ticks (1 when left out)
//   screen              the host shows the screen here
//   # ...               a remark, at the start of a line or after an event
//
// Freestanding like the driver core: the reader walks a text it does not
// own and reports errors by line.

#include <cstdint>

#include "driver/driver_core.h"

namespace kvr::driver {

enum class event_kind : std::uint8_t { move, press, release, buttons, key, tick, screen };

struct script_event {
  event_kind kind = event_kind::tick;
  std::int32_t dx = 0;  // move
  std::int32_t dy = 0;
  std::uint8_t buttons = 0;     // press, release: one button; buttons: the mask held
  std::uint16_t keystroke = 0;  // key
  std::uint32_t count = 1;      // tick
  std::uint32_t line = 0;       // where the event stands, from 1
};

// The largest motion and tick count an event may give.
inline constexpr std::int32_t max_script_move = 32767;
inline constexpr std::uint32_t max_script_ticks = 10000;

class event_script_reader {
 public:
  event_script_reader(const char* text, std::uint32_t length) : text_(text), length_(length) {}

  // The next event; false at the end of the script or at an error.
  bool next(script_event& event);

  // After next() returned false: whether it stopped at an error, and which.
  bool failed() const { return error_ != nullptr; }
  const char* error() const { return error_; }  // a message without the line
  std::uint32_t error_line() const { return line_; }

 private:
  bool read_line(script_event& event);
  bool fail(const char* message);

  const char* text_;
  std::uint32_t length_;
  std::uint32_t at_ = 0;    // offset of the next line
  std::uint32_t line_ = 0;  // number of the line last read
  const char* error_ = nullptr;
};

// Plays events into a core, keeping which buttons are held between press
// and release. `screen` and `tick` are the host's to act on too.
class event_player {
 public:
  explicit event_player(driver_core& core) : core_(core) {}
  void play(const script_event& event);
  std::uint8_t held() const { return held_; }

 private:
  driver_core& core_;
  std::uint8_t held_ = 0;
};

}  // namespace kvr::driver
