// Every example compiles cleanly with the built kvr into a menu program that
// the resident driver can use: the mouse drives a cursor definition and the
// left and right buttons, there are pop-up menus, and the loader has comment
// lines to print.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/release/release_support.h"

namespace kvr::release_test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class example : public ::testing::TestWithParam<std::string_view> {
 protected:
  std::string alias() const { return std::string(GetParam()); }
};

TEST_P(example, compiles_with_no_error_and_no_warning) {
  const temporary_folder folder;
  ASSERT_FALSE(folder.path().empty());
  fs::copy_file(example_source(alias()), folder.path() / (alias() + ".KVR"));

  const command_run run = run_command("cd " + shell_quoted(folder.path().string()) + " && " +
                                      shell_quoted(KVR_PROGRAM) + " " + alias());

  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("End Compilation:  No Errors.  No Warnings.\n"));
  const std::string program = read_file(folder.path() / (alias() + ".COM"));
  EXPECT_GT(program.size(), loader_length + image_format::header_size)
      << "no menu image was written";
}

// The built menu program: what the release folder ships.
TEST_P(example, binds_the_mouse_and_has_menus_and_comment_lines) {
  const std::string program = read_file(built_menu_program(alias()));
  ASSERT_GT(program.size(), loader_length + image_format::header_size)
      << built_menu_program(alias());
  const auto mouse_entry = [&](int mask) {
    return program_word(program, loader_length + image_format::mouse_table_offset + 2 * mask);
  };

  EXPECT_NE(mouse_entry(0), 0) << "no cursor definition in the mouse statement";
  EXPECT_NE(mouse_entry(4), 0) << "the left button does nothing";
  EXPECT_NE(mouse_entry(1), 0) << "the right button does nothing";
  EXPECT_NE(max_menu_cells(program), 0) << "no pop-up menu";

  const std::vector<std::string> comments = comment_statements(read_file(example_source(alias())));
  ASSERT_FALSE(comments.empty()) << "the loader would print nothing";
  for (const std::string& line : comments) {
    EXPECT_EQ(line.find('$'), std::string::npos) << "the loader's printout would stop at the $";
  }
  EXPECT_EQ(printed_comment_lines(program), comments);
}

INSTANTIATE_TEST_SUITE_P(examples, example, ::testing::ValuesIn(example_aliases),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace kvr::release_test
