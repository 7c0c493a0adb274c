// Every example's menu program, run under DOS after the resident driver
// TALVORIN.COM, installs its menus and prints the comment lines of its source.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/dos/dosbox_run.h"
#include "tests/release/release_support.h"
#include "tests/support/files.h"
#include "tests/support/loader_test_support.h"

namespace kvr::release_test {
namespace {

namespace fs = std::filesystem;

class menus_under_dos : public ::testing::TestWithParam<std::string_view> {};

// The driver reserves exactly the program's total_size, as MOUSE.BAT
// reserves it with /m:.
TEST_P(menus_under_dos, prints_the_figures_and_the_comment_lines) {
  const std::string alias(GetParam());
  const std::string program_name = "M_" + alias + ".COM";
  const std::uint16_t total = total_size(read_file(built_menu_program(alias)));
  const temporary_folder drive_c;
  ASSERT_FALSE(drive_c.path().empty());
  fs::copy_file(KVR_DRIVER, drive_c.path() / "TALVORIN.COM");
  fs::copy_file(built_menu_program(alias), drive_c.path() / program_name);

  const dosbox_outcome outcome = run_in_dosbox(
      drive_c.path(), {"TALVORIN /m:" + std::to_string(total), program_name + " > OUT.TXT"});

  ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;
  std::string comments;
  for (const std::string& line : comment_statements(read_file(example_source(alias)))) {
    comments += line + "\r\n";
  }
  using namespace loader_text;
  EXPECT_EQ(test_support::read_file(drive_c.path() / "OUT.TXT"),
            banner + empty_line + figure(total, standard_line) + figure(total, menu_space_line) +
                comments);
}

INSTANTIATE_TEST_SUITE_P(examples, menus_under_dos, ::testing::ValuesIn(example_aliases),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace kvr::release_test
