/*
 * Checks which settings of the three locale variables count as UTF-8, and that asking leaves the
 * program's own locale as it was. Each row sets the variables, asks once and compares both
 * answers.
 */
#include "host/utf8_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include "tests/support/environment_variable.h"

namespace kvr {
namespace {

using test_support::environment_variable;
using value = std::optional<std::string>;

TEST(utf8_locale, follows_the_locale_the_c_library_resolves) {
  struct locale_case {
    value lc_all, lc_ctype, lang;
    bool utf8;
  };
  const locale_case cases[] = {
      {"C.UTF-8", {}, {}, true},
      {"C.utf8", {}, {}, true},  // another spelling of the same
      {"C", {}, {}, false},
      {"POSIX", {}, {}, false},
      {{}, "C.UTF-8", "C", true},
      {{}, {}, "C.UTF-8", true},
      {"", "", "C.UTF-8", true},  // empty is unset
      {"C", "C.UTF-8", "C.UTF-8", false},
      {"xx_YY.UTF-8", {}, {}, false},  // not installed: the C locale
      {{}, {}, {}, false},
  };
  // Kept as a string, because later setlocale calls may overwrite the storage that the returned
  // pointer refers to.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  for (const locale_case& c : cases) {
    const environment_variable all("LC_ALL", c.lc_all), ctype("LC_CTYPE", c.lc_ctype),
        lang("LANG", c.lang);
    // The values go into the message, with "-" for an absent one, to tell the rows apart.
    EXPECT_EQ(utf8_locale(), c.utf8)
        << c.lc_all.value_or("-") << " " << c.lc_ctype.value_or("-") << " " << c.lang.value_or("-");
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before) << "the program's own locale changed";
  }
}

}  // namespace
}  // namespace kvr
