// The release floppy image as DOS sees it: mounted as drive A:, DIR lists
// every release file, and its KVR.EXE compiles a menu source on drive C:.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dos/dosbox_run.h"
#include "tests/release/release_support.h"
#include "tests/support/files.h"

namespace kvr::release_test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// DIR's columns: the name padded to eight characters, a space, the extension.
std::string dir_column(const std::string& name) {
  const std::size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  // "PE.PRO" becomes "PE", six spaces of padding, the separating space and "PRO". The same resize
  // would cut a base longer than eight characters, so names must already fit DOS's 8.3 form.
  base.resize(8, ' ');
  return base + " " + (dot == std::string::npos ? "" : name.substr(dot + 1));
}

TEST(release_disk_under_dos, dir_of_drive_a_lists_every_release_file_and_its_compiler_runs) {
  const temporary_folder outside;
  const temporary_folder work;
  const temporary_folder drive_c;
  put_standin_files(outside.path(), outside_files.size());
  const fs::path release = work.path() / "release";
  // With the environment folder empty, the outside files can come only from the first argument.
  const command_run made = run_release_script(outside.path().string(), "", release);
  ASSERT_EQ(made.status, 0) << made.output;

  test_support::write_file(drive_c.path() / "LOTUS.KVR", read_file(example_source("LOTUS")));
  const dosbox_outcome outcome = run_in_dosbox(
      drive_c.path(), {"imgmount a \"" + (release / "KVR.IMG").string() + "\" -t floppy",
                       "dir a: > C:\\DIR.TXT", "a:\\kvr lotus > C:\\KVR.TXT"});

  ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;
  const std::string listing = test_support::read_file(drive_c.path() / "DIR.TXT");
  std::vector<std::string> listed;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) listed.push_back(line);
  std::size_t release_files = 0;
  for (const std::string& name : file_names(release)) {
    // The image lies in the release folder beside the files it was made from, so it cannot appear
    // in its own listing.
    if (name == "KVR.IMG") continue;
    ++release_files;
    const std::string column = dir_column(name);
    // The match is anchored at the start of a line. The "\r" that getline leaves at the end of DOS
    // lines does no harm to a prefix comparison.
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                            [&](const std::string& line) { return line.rfind(column, 0) == 0; }))
        << name << " is not in\n"
        << listing;
  }
  // With three DOS programs, 14 menus and 6 outside files the count is 23, and DIR must then
  // report "23 File(s)".
  EXPECT_EQ(release_files, dos_programs().size() + example_aliases.size() + outside_files.size());
  EXPECT_THAT(listing, HasSubstr(std::to_string(release_files) + " File(s)"));

  EXPECT_THAT(test_support::read_file(drive_c.path() / "KVR.TXT"),
              HasSubstr("\r\nGenerated Menu Data:  4963 Bytes.\r\n"));
  // The compiler running under DOS must produce the same bytes as the menu program that the build
  // compiled.
  EXPECT_EQ(test_support::read_file(drive_c.path() / "LOTUS.COM"),
            test_support::read_file(built_menu_program("LOTUS")));
}

}  // namespace
}  // namespace kvr::release_test
