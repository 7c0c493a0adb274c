#include "compiler/terminal_input.h"

#include <gtest/gtest.h>

namespace kvr {
namespace {

using kind = terminal_event::kind;

terminal_event key(std::uint16_t code) { return {.what = kind::key, .keystroke = code}; }
terminal_event mouse(int column, int row, std::uint8_t buttons) {
  return {.what = kind::mouse, .column = column, .row = row, .buttons = buttons};
}
const terminal_event leave{.what = kind::leave};

std::vector<terminal_event> events_of(std::string_view bytes) {
  terminal_input input;
  std::vector<terminal_event> events;
  input.take(bytes, events);
  input.flush(events);
  return events;
}

// What xterm, tmux and the Linux terminals send for keys and the mouse.
TEST(terminal_input, reads_keys_and_mouse_reports) {
  struct row {
    std::string bytes;
    std::vector<terminal_event> events;
  };
  const row rows[] = {
      {"aZ5 ", {key(0x1E61), key(0x2C5A), key(0x0635), key(0x3920)}},
      {"\r\t\x7f\x08", {key(0x1C0D), key(0x0F09), key(0x0E08), key(0x0E08)}},
      {"\x01\x1a", {key(0x1E01), key(0x2C1A)}},  // Ctrl-A, Ctrl-Z
      {"\x1b", {key(0x011B)}},                   // Esc alone
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {key(0x4800), key(0x5000), key(0x4D00), key(0x4B00)}},
      {"\x1bOA\x1bOP\x1bOS\x1bOM", {key(0x4800), key(0x3B00), key(0x3E00), key(0x1C0D)}},
      {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {key(0x4900), key(0x5100), key(0x5200), key(0x5300)}},
      {"\x1b[H\x1b[F\x1b[1~\x1b[4~", {key(0x4700), key(0x4F00), key(0x4700), key(0x4F00)}},
      {"\x1b[15~\x1b[21~\x1b[Z", {key(0x3F00), key(0x4400), key(0x0F00)}},
      // Modifiers: Ctrl-Right, Shift-F1, Ctrl-F5, Alt-F10, Shift-Up (no PC form: Up).
      {"\x1b[1;5C\x1b[1;2P\x1b[15;5~\x1b[21;3~\x1b[1;2A",
       {key(0x7400), key(0x5400), key(0x6200), key(0x7100), key(0x4800)}},
      {"\x1bx\x1b"
       "5",
       {key(0x2D00), key(0x7C00)}},  // Alt-X, Alt-5
      // Motion without buttons, left pressed, both, left released, right released.
      {"\x1b[<35;1;1M\x1b[<0;10;5M\x1b[<2;10;5M\x1b[<32;11;5M\x1b[<0;11;5m\x1b[<2;11;5m",
       {mouse(0, 0, 0), mouse(9, 4, 4), mouse(9, 4, 5), mouse(10, 4, 5), mouse(10, 4, 1),
        mouse(10, 4, 0)}},
      {"\x1b[<1;80;25M\x1b[<1;80;25m", {mouse(79, 24, 2), mouse(79, 24, 0)}},  // middle
      {"\x1b[<64;3;3M\x1b[<65;3;3M", {}},                                      // the wheel
      {"q", {leave}},
      {"\x03", {leave}},
      // Dropped: characters beyond ASCII, other reports, a broken mouse report.
      {"\xc3\xa9\x1b[?1003;1$y\x1b[I\x1b[<0;0;1M", {}},
  };
  for (const row& r : rows) {
    EXPECT_EQ(events_of(r.bytes), r.events) << testing::PrintToString(r.bytes);
  }
}

// A sequence cut between two reads is read whole, and an ESC that begins
// one is no Esc key.
TEST(terminal_input, joins_sequences_split_between_reads) {
  const std::string whole = "\x1b[<0;12;7M\x1b[15~x";
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    terminal_input input;
    std::vector<terminal_event> events;
    input.take(whole.substr(0, cut), events);
    input.take(whole.substr(cut), events);
    EXPECT_FALSE(input.holding());
    EXPECT_EQ(events, (std::vector{mouse(11, 6, 4), key(0x3F00), key(0x2D78)})) << cut;
  }
  terminal_input input;
  std::vector<terminal_event> events;
  input.take("\x1b", events);
  EXPECT_TRUE(input.holding());
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace kvr
