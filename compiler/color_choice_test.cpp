/*
 * Checks wants_color against a table of words, terminal states and environment values, with
 * NO_COLOR and TERM set up anew for each row.
 */
#include "compiler/color_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/environment_variable.h"

namespace kvr {
namespace {

using test_support::environment_variable;
using value = std::optional<std::string>;

TEST(wants_color, auto_colours_a_terminal_that_does_not_decline) {
  struct color_case {
    const char* when;
    bool terminal;
    // No value stands for an unset variable, which is a different case from one set to "".
    value no_color, term;
    std::optional<bool> expected;
  };
  // The "always" row has everything against colour at once: no terminal, NO_COLOR set and a dumb
  // TERM.
  const color_case cases[] = {
      {"auto", true, {}, "xterm", true},     {"auto", false, {}, "xterm", false},
      {"auto", true, {}, {}, true},          {"auto", true, "1", "xterm", false},
      {"auto", true, "", "xterm", true},  // NO_COLOR set but empty declines nothing
      {"auto", true, {}, "dumb", false},     {"always", false, "1", "dumb", true},
      {"never", true, {}, "xterm", false},   {"sometimes", true, {}, "xterm", std::nullopt},
      {"", true, {}, "xterm", std::nullopt},
  };
  for (const color_case& c : cases) {
    // Named objects, so that both are still in scope when wants_color reads the environment.
    const environment_variable no_color("NO_COLOR", c.no_color), term("TERM", c.term);
    EXPECT_EQ(wants_color(c.when, c.terminal), c.expected)
        << c.when << (c.terminal ? " on a terminal" : " elsewhere") << ", NO_COLOR "
        << c.no_color.value_or("unset") << ", TERM " << c.term.value_or("unset");
  }
}

}  // namespace
}  // namespace kvr
