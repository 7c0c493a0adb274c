/*
 * Runs read_command_line over whole tails. The parameterised cases expect no error and compare all
 * the options, those left at their defaults included. The bad tails must give an error and name
 * the exact word that caused it, and the last test looks for the switches in help_text().
 */
#include "driver/dos/command_line.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kvr::driver_dos {
namespace {

struct line_case {
  std::string_view tail;
  std::uint8_t port;
  mouse_source source;
  std::uint32_t menu_space;
  std::string_view graphics_driver;
  bool help;
};

class talvorin_command_line_cases : public ::testing::TestWithParam<line_case> {};

TEST_P(talvorin_command_line_cases, reads_what_mouse_bat_gives) {
  const line_case& c = GetParam();
  const command_line_result result = read_command_line(c.tail);
  EXPECT_EQ(result.error, "") << c.tail;
  EXPECT_EQ(result.options.port, c.port) << c.tail;
  EXPECT_EQ(result.options.source, c.source) << c.tail;
  EXPECT_EQ(result.options.menu_space, c.menu_space) << c.tail;
  EXPECT_EQ(result.options.graphics_driver, c.graphics_driver) << c.tail;
  EXPECT_EQ(result.options.help, c.help) << c.tail;
}

// The tail " /d/M:70000" covers two switches with no blank between them, a capital letter in the
// second, and a size above 65535 that must arrive whole.
INSTANTIATE_TEST_SUITE_P(
    lines, talvorin_command_line_cases,
    ::testing::Values(line_case{"", 1, mouse_source::serial, 4096, "", false},
                      line_case{" /1 /m:1200", 1, mouse_source::serial, 1200, "", false},
                      line_case{" /2 /m:3300 V_KVRIBM.BIN", 2, mouse_source::serial, 3300,
                                "V_KVRIBM.BIN", false},
                      line_case{" /D /m:2100 V_KVRHGC.BIN /v:0", 3, mouse_source::serial, 2100,
                                "V_KVRHGC.BIN", false},
                      line_case{" /d/M:70000", 3, mouse_source::serial, 70000, "", false},
                      line_case{"\t/b /2", 2, mouse_source::earlier_driver, 4096, "", false},
                      line_case{" /?", 1, mouse_source::serial, 4096, "", true}));

TEST(talvorin_command_line, names_the_word_it_does_not_know) {
  struct bad {
    std::string_view tail;
    std::string_view word;
  };
  // "/m:12a" fails at its letter after two good digits; "/m:99999999999" fails at the eighth 9,
  // where the number first passes the limit. With two file names the second is the wrong word.
  for (const bad& b : {bad{" /1 /x", "/x"}, bad{" /m:", "/m:"}, bad{" /m:12a", "/m:12a"},
                       bad{" /m:99999999999", "/m:99999999999"}, bad{" /3", "/3"}, bad{" /", "/"},
                       bad{" A.BIN B.BIN", "B.BIN"}, bad{" /v", "/v"}}) {
    const command_line_result result = read_command_line(b.tail);
    EXPECT_NE(result.error, "") << b.tail;
    EXPECT_EQ(result.wrong_word, b.word) << b.tail;
  }
}

TEST(talvorin_command_line, help_names_every_switch) {
  for (const std::string_view line :
       {"TALVORIN /1    - Force Assignment to COM1\r\n",
        "TALVORIN /2    - Force Assignment to COM2\r\n",
        "TALVORIN /D    - Force Assignment to COMD", "TALVORIN /B", "/m:"}) {
    // Only the /1 and /2 lines are matched to their line ends; the others are fragments, so the
    // text after them can change without failing here.
    EXPECT_NE(help_text().find(line), std::string_view::npos) << line;
  }
}

}  // namespace
}  // namespace kvr::driver_dos
