/*
 * Checks the locale and colour decisions with tables of environment settings and expected answers.
 * Each row sets its variables, makes the call and prints those settings if the check fails.
 */
#include "compiler/text_environment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include "tests/support/environment_variable.h"

namespace kvr {
namespace {

using test_support::environment_variable;
using value = std::optional<std::string>;

TEST(locale_charset, follows_the_locale_the_c_library_resolves) {
  struct locale_case {
    value lc_all, lc_ctype, lang;
    text_charset expected;
  };
  // The order of precedence shows in the rows where the variables disagree: LC_ALL "C" gives ASCII
  // although the other two name UTF-8. The rows that expect utf8 need a system where C.UTF-8 is
  // installed.
  const locale_case cases[] = {
      {"C.UTF-8", {}, {}, text_charset::utf8},
      {"C.utf8", {}, {}, text_charset::utf8},  // another spelling of the same
      {"C", {}, {}, text_charset::ascii},
      {"POSIX", {}, {}, text_charset::ascii},
      {{}, "C.UTF-8", "C", text_charset::utf8},
      {{}, {}, "C.UTF-8", text_charset::utf8},
      {"", "", "C.UTF-8", text_charset::utf8},  // empty is unset
      {"C", "C.UTF-8", "C.UTF-8", text_charset::ascii},
      {"xx_YY.UTF-8", {}, {}, text_charset::ascii},  // not installed: the C locale
      {{}, {}, {}, text_charset::ascii},
  };
  // Copied into a string because a later setlocale call may overwrite the text its result points
  // to.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  for (const locale_case& c : cases) {
    // Named objects last until the end of the loop body, so the settings are in place during both
    // checks.
    const environment_variable all("LC_ALL", c.lc_all), ctype("LC_CTYPE", c.lc_ctype),
        lang("LANG", c.lang);
    EXPECT_EQ(locale_charset(), c.expected)
        << c.lc_all.value_or("-") << " " << c.lc_ctype.value_or("-") << " " << c.lang.value_or("-");
    // A null locale only asks for the current one, so this check changes nothing itself.
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before) << "the program's own locale changed";
  }
}

TEST(wants_color, auto_colours_a_terminal_that_does_not_decline) {
  struct color_case {
    const char* when;
    bool terminal;
    value no_color, term;
    std::optional<bool> expected;
  };
  // The "always" row has everything against colour, no terminal, NO_COLOR set and a dumb TERM, and
  // still expects true: only "auto" heeds them. An unknown or empty word expects no value, which
  // is distinct from false.
  const color_case cases[] = {
      {"auto", true, {}, "xterm", true},     {"auto", false, {}, "xterm", false},
      {"auto", true, {}, {}, true},          {"auto", true, "1", "xterm", false},
      {"auto", true, "", "xterm", true},  // NO_COLOR set but empty declines nothing
      {"auto", true, {}, "dumb", false},     {"always", false, "1", "dumb", true},
      {"never", true, {}, "xterm", false},   {"sometimes", true, {}, "xterm", std::nullopt},
      {"", true, {}, "xterm", std::nullopt},
  };
  for (const color_case& c : cases) {
    const environment_variable no_color("NO_COLOR", c.no_color), term("TERM", c.term);
    EXPECT_EQ(wants_color(c.when, c.terminal), c.expected)
        << c.when << (c.terminal ? " on a terminal" : " elsewhere") << ", NO_COLOR "
        << c.no_color.value_or("unset") << ", TERM " << c.term.value_or("unset");
  }
}

}  // namespace
}  // namespace kvr
