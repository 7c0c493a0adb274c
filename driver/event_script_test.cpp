/*
 * Feeds short scripts to event_script_reader and checks the events, the line numbers and the error
 * text that come out. The tests share events_of(), which drains one reader into a vector and, when
 * asked, turns the reader's failure state into a "line: message" string. The first test reads the
 * events other than key, the second the spellings of a key, and the third the scripts that are
 * refused.
 */
#include "driver/event_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvr::driver {
namespace {

// next() returns false both at the end of a script and at an error, so failed() is asked only
// after the loop. An empty `error` stands for a script that was read to its end.
std::vector<script_event> events_of(const std::string& script, std::string* error = nullptr) {
  event_script_reader reader(script.data(), static_cast<std::uint32_t>(script.size()));
  std::vector<script_event> events;
  script_event event;
  while (reader.next(event)) events.push_back(event);
  if (error) {
    *error = reader.failed() ? std::to_string(reader.error_line()) + ": " + reader.error() : "";
  }
  return events;
}

TEST(event_script, reads_every_event_with_its_line) {
  const std::string script =
      "# a remark\n"
      "move 0 24\n"
      "\n"
      "  MOVE -3 +4   # motion up and right\r\n"
      "press left\n"
      "release Right\n"
      "buttons leftmiddleright\n"
      "buttons none\n"
      "tick\n"
      "tick 12\n"
      "screen";
  std::string error;
  const std::vector<script_event> events = events_of(script, &error);
  EXPECT_EQ(error, "");
  // Eleven lines less the remark and the blank one leave nine events. A shorter vector must end
  // the test here, as the indexes below would run past it.
  ASSERT_EQ(events.size(), 9u);
  EXPECT_EQ(events[0].kind, event_kind::move);
  EXPECT_EQ(events[0].dy, 24);
  EXPECT_EQ(events[0].line, 2u);
  EXPECT_EQ(events[1].dx, -3);
  EXPECT_EQ(events[1].dy, 4);
  EXPECT_EQ(events[1].line, 4u);
  EXPECT_EQ(events[2].kind, event_kind::press);
  EXPECT_EQ(events[2].buttons, button_left);
  EXPECT_EQ(events[3].kind, event_kind::release);
  EXPECT_EQ(events[3].buttons, button_right);
  EXPECT_EQ(events[4].kind, event_kind::buttons);
  // One word names all three buttons, and the expected value has three bits set.
  EXPECT_EQ(events[4].buttons, 7);
  EXPECT_EQ(events[5].buttons, 0);
  EXPECT_EQ(events[6].kind, event_kind::tick);
  // A tick without a number counts as one.
  EXPECT_EQ(events[6].count, 1u);
  EXPECT_EQ(events[7].count, 12u);
  EXPECT_EQ(events[8].kind, event_kind::screen);
  EXPECT_EQ(events[8].line, 11u);
}

TEST(event_script, reads_keys_as_a_menu_source_writes_them) {
  struct key_case {
    const char* text;
    std::uint16_t keystroke;
  };
  // The high byte is the scan code and the low byte the character: A is 1Eh and 41h, hence 1E41h,
  // while F9 has no character and gives 4300h. A number in brackets is the whole word, so decimal
  // 13 is 000Dh. A "#" that stands where the key is expected is the key itself; after a key it
  // starts a remark.
  const key_case cases[] = {
      {"key A", 0x1E41},        {"key 'a'", 0x1E61},    {"key ' '", 0x3920},
      {"key \"'\"", 0x2827},    {"key ''''", 0x2827},   {"key #", 0x0423},
      {"key [f9]", 0x4300},     {"key F9", 0x4300},     {"key [PgDn]", 0x5100},
      {"key [&h1c0d]", 0x1C0D}, {"key [&D13]", 0x000D}, {"key enter # Enter", 0x1C0D},
      {"key [c-\\]", 0x2B1C},   {"key [a--]", 0x8200},
  };
  for (const key_case& c : cases) {
    std::string error;
    const std::vector<script_event> events = events_of(c.text, &error);
    EXPECT_EQ(error, "") << c.text;
    ASSERT_EQ(events.size(), 1u) << c.text;
    EXPECT_EQ(events[0].kind, event_kind::key);
    EXPECT_EQ(events[0].keystroke, c.keystroke) << c.text;
  }
}

TEST(event_script, an_error_names_its_line_and_stops_the_script) {
  struct error_case {
    const char* script;
    const char* error;
  };
  // Numbers are tried just past their range: 32768 for move, 0 and 10001 for tick, and 10000h,
  // which needs a 17th bit, for a key. Release takes a single button, so it refuses the
  // combination leftright.
  const error_case cases[] = {
      {"move 1 1\njump 3\nmove 1 1",
       "2: unknown event: expected move, press, release, buttons, "
       "key, tick or screen"},
      {"move 1", "1: move takes two numbers of mickeys, each from -32767 to 32767"},
      {"move 1 x", "1: move takes two numbers of mickeys, each from -32767 to 32767"},
      {"move 32768 0", "1: move takes two numbers of mickeys, each from -32767 to 32767"},
      {"move - 0", "1: move takes two numbers of mickeys, each from -32767 to 32767"},
      {"press", "1: expected left, middle or right"},
      {"release leftright", "1: expected left, middle or right"},
      {"buttons both", "1: expected none or a button combination, such as leftright"},
      {"key", "1: expected a key: a character, 'A', or a key name such as [f9] or [&h1c0d]"},
      {"key pageup", "1: expected a key: a character, 'A', or a key name such as [f9] or [&h1c0d]"},
      {"key 'ab'", "1: expected a key: a character, 'A', or a key name such as [f9] or [&h1c0d]"},
      {"key [&h10000]",
       "1: expected a key: a character, 'A', or a key name such as [f9] or [&h1c0d]"},
      {"key [&hxy]", "1: expected a key: a character, 'A', or a key name such as [f9] or [&h1c0d]"},
      {"tick 0", "1: tick takes a count from 1 to 10000"},
      {"tick 10001", "1: tick takes a count from 1 to 10000"},
      {"\n\nscreen now", "3: unexpected text after the event"},
      {"key A B", "1: unexpected text after the event"},
  };
  for (const error_case& c : cases) {
    std::string error;
    const std::vector<script_event> events = events_of(c.script, &error);
    EXPECT_EQ(error, c.error) << c.script;
  }
  // Events before the error were read; none after it.
  EXPECT_EQ(events_of("move 1 1\njump 3\nmove 1 1").size(), 1u);
}

}  // namespace
}  // namespace kvr::driver
