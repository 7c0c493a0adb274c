// The host installer writing straight into floppy images: the same installation into a folder
// and into an image gives the same files, byte for byte, and the image stays a clean FAT disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/release/release_support.h"

namespace kvr::release_test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own two temporary folders and a release made afresh in them, so nothing
// carries over between tests.
class installation_into_image : public ::testing::Test {
 protected:
  void SetUp() override {
    put_standin_files(outside.path(), outside_files.size());
    const command_run made = run_release_script(outside.path().string(), "", release());
    ASSERT_EQ(made.status, 0) << made.output;
  }

  fs::path release() const { return work.path() / "release"; }

  // Runs the installer from the release folder with drive B: mapped to `disk`.
  command_run install(const fs::path& disk, std::string_view name, const std::string& answers) {
    // The answers file lies beside the release and the disks, so it never shows up in the lists of
    // files compared. With an empty string the installer meets end of input at its first question
    // instead of waiting at a terminal.
    write_file(work.path() / "answers", answers);
    return run_command(
        "cd " + shell_quoted(release().string()) + " && " + shell_quoted(KVR_INSTALL_PROGRAM) +
        " --drive B=" + shell_quoted(disk.string()) + " --port COM1=none --port COM2=none " +
        std::string(name) + " < " + shell_quoted((work.path() / "answers").string()));
  }

  temporary_folder outside;
  temporary_folder work;
};

TEST_F(installation_into_image, gives_the_files_of_the_same_installation_into_a_folder) {
  // PE starts with two files already on the disk. The test does not say what becomes of them, only
  // that a folder and an image are treated alike.
  const struct {
    std::string_view name;
    std::string answers;
    std::map<std::string, std::string> already_there;
  } cases[] = {
      {"LOTUS", "", {}},
      {"PE", "", {{"PE.PRO", "my own profile\r\n"}, {"AUTOEXEC.BAT", "PATH C:\\DOS\r\n"}}},
      {"FW", "N\nY\n", {}},  // Hercules graphics
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const fs::path folder = work.path() / (std::string(row.name) + "-folder");
    const fs::path image = work.path() / (std::string(row.name) + ".IMG");
    fs::create_directory(folder);
    const command_run made = run_command(shell_quoted(KVR_INSTALL_PROGRAM) + " --new-disk " +
                                         shell_quoted(image.string()) + " 720");
    ASSERT_EQ(made.status, 0) << made.output;
    for (const auto& [name, bytes] : row.already_there) {
      write_file(folder / name, bytes);
      // In mtools, "::" is the root of the image given with -i, so both disks start with the same
      // files.
      const command_run put = run_mtools("mcopy -i " + shell_quoted(image.string()) + " " +
                                         shell_quoted((folder / name).string()) + " ::" + name);
      ASSERT_EQ(put.status, 0) << put.output;
    }

    const command_run into_folder = install(folder, row.name, row.answers);
    const command_run into_image = install(image, row.name, row.answers);

    // The folder is the reference, so a failure there ends the test; a failure on the image still
    // lets the comparisons below run and show what differs.
    ASSERT_EQ(into_folder.status, 0) << into_folder.output;
    EXPECT_EQ(into_image.status, 0) << into_image.output;
    // The two disks have different paths, so output that named the path mapped to B: would fail
    // here.
    EXPECT_EQ(into_image.output, into_folder.output);
    const std::vector<std::string> names = file_names(folder);
    // This keeps two equally empty disks from passing: LOTUS needs at least 4 files, PE at least 4
    // + 2 = 6.
    EXPECT_GE(names.size(), 4u + row.already_there.size());
    EXPECT_EQ(image_file_names(image), names);
    for (const std::string& name : names) {
      // Comparing inside EXPECT_TRUE keeps binary contents out of the failure message.
      EXPECT_TRUE(image_file(image, name) == read_file(folder / name)) << name << " differs";
    }
    const command_run checked = check_image(image);
    EXPECT_EQ(checked.status, 0) << checked.output;
  }
}

}  // namespace
}  // namespace kvr::release_test
