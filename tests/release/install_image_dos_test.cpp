// A floppy image that the host installer wrote, used under DOS: mounted as B:, its MOUSE.BAT
// loads the release's resident driver, TALVORIN.COM, and the menu program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/dos/dosbox_run.h"
#include "tests/release/release_support.h"
#include "tests/support/files.h"
#include "tests/support/loader_test_support.h"

namespace kvr::release_test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(installed_image_under_dos, mouse_bat_loads_the_driver_and_the_menus) {
  const temporary_folder outside;
  const temporary_folder work;
  const temporary_folder drive_c;
  put_standin_files(outside.path(), outside_files.size());
  const fs::path release = work.path() / "release";
  const command_run made = run_release_script(outside.path().string(), "", release);
  ASSERT_EQ(made.status, 0) << made.output;
  const fs::path image = work.path() / "B.IMG";
  const command_run installed = run_command(
      shell_quoted(KVR_INSTALL_PROGRAM) + " --new-disk " + shell_quoted(image.string()) +
      " 360 && cd " + shell_quoted(release.string()) + " && " + shell_quoted(KVR_INSTALL_PROGRAM) +
      " --drive B=" + shell_quoted(image.string()) + " --port COM1=none --port COM2=none LOTUS");
  ASSERT_EQ(installed.status, 0) << installed.output;
  // MOUSE.BAT ends by starting the application, LOTUS: this one records the errorlevel that
  // the menu program left.
  std::string application;
  for (const std::string& command : errorlevel_commands("C:\\LEVEL.TXT")) {
    application += command + "\r\n";
  }
  write_file(drive_c.path() / "LOTUS.BAT", application);

  const dosbox_outcome outcome = run_in_dosbox(
      drive_c.path(), {"set PATH=Z:\\;C:\\", "imgmount b \"" + image.string() + "\" -t floppy",
                       "b:", "command /c MOUSE LOTUS > C:\\OUT.TXT"});

  ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;
  const std::string printed = test_support::read_file(drive_c.path() / "OUT.TXT");
  EXPECT_THAT(printed, HasSubstr("TALVORIN resident mouse driver: serial mouse on COM1"));
  std::string comments;
  for (const std::string& line : comment_statements(read_file(example_source("LOTUS")))) {
    comments += line + "\r\n";
  }
  ASSERT_FALSE(comments.empty());
  EXPECT_THAT(printed, HasSubstr(comments));
  EXPECT_EQ(read_errorlevel(drive_c.path() / "LEVEL.TXT"), 0) << printed;
}

}  // namespace
}  // namespace kvr::release_test
