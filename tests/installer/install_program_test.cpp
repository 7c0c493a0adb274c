#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "installer/test_disks.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct run_result {
  int status;
  std::string out;
  std::string err;
};

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Runs the program in the folder, which is its release disk, with no keyboard.
run_result run_install(const fs::path& folder, const std::string& arguments) {
  const testing::temporary_folder captured;
  const std::string command = "cd '" + folder.string() + "' && '" INSTALL_PROGRAM "' " + arguments +
                              " >'" + (captured.path() / "out").string() + "' 2>'" +
                              (captured.path() / "err").string() + "' </dev/null";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(captured.path() / "out"),
          read_text(captured.path() / "err")};
}

TEST(install_program, tells_its_version_and_usage) {
  const testing::temporary_folder release;

  const run_result version = run_install(release.path(), "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "install " PROGRAM_VERSION "\n");

  const run_result help = run_install(release.path(), "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("--drive X=FOLDER"));
}

TEST(install_program, refuses_a_drive_that_is_no_folder) {
  const testing::temporary_folder release;

  const run_result result = run_install(release.path(), "--drive B=missing LOTUS");

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, HasSubstr("--drive B=missing: no such folder"));
}

TEST(install_program, reads_the_dos_words_and_changes_no_disk) {
  const testing::temporary_folder release;
  const testing::temporary_folder destination;
  std::ofstream(release.path() / "M_LOTUS.COM") << "menus";

  const run_result result = run_install(
      release.path(), "--drive B=" + destination.path().string() + " XYZ 'lotus 1:' /q");

  EXPECT_EQ(result.out,
            "Undefined Application Name: XYZ\n"
            "Invalid Destination Drive Name 1:\n"
            "Invalid option /Q\n");
  EXPECT_EQ(result.status, 1) << "the installation itself is not there yet";
  EXPECT_TRUE(fs::is_empty(destination.path()));
  EXPECT_EQ(read_text(release.path() / "M_LOTUS.COM"), "menus");
}

}  // namespace
}  // namespace install
