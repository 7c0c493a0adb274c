// The script behind the `release` target, run as the target runs it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/release/release_support.h"

namespace kvr::release_test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Gives each test two fresh folders. The release folder is a child of release_parent and does not
// exist at first, so a test can tell whether the script created it, and can also see what a run
// leaves beside it.
class release_script : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty path here would turn release() into the relative path "release", and the script
    // would then work in the current directory. The fatal assertions stop the test before that.
    ASSERT_FALSE(outside.path().empty());
    ASSERT_FALSE(release_parent.path().empty());
  }

  fs::path release() const { return release_parent.path() / "release"; }

  temporary_folder outside;
  temporary_folder release_parent;
};

TEST_F(release_script, names_each_missing_outside_file_and_leaves_the_release_folder_alone) {
  put_standin_files(outside.path(), 4);
  fs::create_directory(release());
  write_file(release() / "OLD.TXT", "from the last release");

  const command_run result = run_release_script(outside.path().string(), "", release());

  EXPECT_NE(result.status, 0);
  for (std::size_t i = 0; i < outside_files.size(); ++i) {
    if (i < 4) {
      // Files that are present must stay out of the message, so that it lists just what the user
      // still has to supply.
      EXPECT_THAT(result.output, Not(HasSubstr(outside_files[i])));
    } else {
      EXPECT_THAT(result.output, HasSubstr(outside_files[i]));
    }
  }
  // The old file is still there and nothing has joined it, so the failed run neither emptied nor
  // partly filled the folder.
  EXPECT_EQ(file_names(release()), std::vector<std::string>{"OLD.TXT"});
}

TEST_F(release_script, without_a_folder_names_all_outside_files_and_how_to_name_one) {
  // Two empty folders mean no -D value and an unset environment variable, even if the shell that
  // started the tests has KVR_OUTSIDE_FILES set.
  const command_run result = run_release_script("", "", release());

  EXPECT_NE(result.status, 0);
  for (std::string_view name : outside_files) EXPECT_THAT(result.output, HasSubstr(name));
  EXPECT_THAT(result.output, HasSubstr("KVR_OUTSIDE_FILES"));
  EXPECT_FALSE(fs::exists(release()));
}

TEST_F(release_script, the_floppy_image_is_a_clean_labelled_disk_of_exactly_the_release_files) {
  put_standin_files(outside.path(), outside_files.size());

  const command_run result = run_release_script(outside.path().string(), "", release());

  ASSERT_EQ(result.status, 0) << result.output;
  const fs::path image = release() / "KVR.IMG";
  // 1474560 bytes is a 1.44 MB floppy: 80 tracks, 2 sides, 18 sectors of 512 bytes.
  EXPECT_EQ(fs::file_size(image), 1474560u);
  const command_run check = check_image(image);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_THAT(image_label(image), HasSubstr("KVR RELEASE"));
  std::vector<std::string> names = file_names(release());
  // The image does not contain itself. Erasing needs an iterator to a real element, which holds
  // here because file_size above throws when KVR.IMG does not exist.
  names.erase(std::find(names.begin(), names.end(), "KVR.IMG"));
  EXPECT_EQ(image_file_names(image), names);
  for (const std::string& name : names) {
    EXPECT_EQ(image_file(image, name), read_file(release() / name)) << name;
  }
}

TEST_F(release_script, files_too_large_for_the_floppy_leave_the_release_folder_alone) {
  put_standin_files(outside.path(), outside_files.size());
  write_file(outside.path() / "PE.HLP", std::string(1500 * 1024, 'h'));
  fs::create_directory(release());
  write_file(release() / "OLD.TXT", "from the last release");

  const command_run result = run_release_script(outside.path().string(), "", release());

  EXPECT_NE(result.status, 0);
  EXPECT_THAT(result.output, HasSubstr("KVR.IMG"));
  EXPECT_THAT(result.output, HasSubstr("was not made"));
  EXPECT_EQ(file_names(release()), std::vector<std::string>{"OLD.TXT"});
  // A folder or image left half made beside the release folder would show up here.
  EXPECT_EQ(file_names(release_parent.path()), std::vector<std::string>{"release"});
}

// The folder may be named by the cache variable or by the environment.
class release_script_with_all_files : public release_script,
                                      public ::testing::WithParamInterface<bool> {};

// Runs once for each way of naming the outside folder, starting from a release folder that holds a
// file of an earlier release. OLD.TXT is absent from the expected names, so a successful run must
// remove it, in contrast to the failing runs, which must keep it.
TEST_P(release_script_with_all_files,
       puts_dos_programs_menu_programs_and_outside_files_and_nothing_else) {
  put_standin_files(outside.path(), outside_files.size());
  fs::create_directory(release());
  write_file(release() / "OLD.TXT", "from the last release");
  const bool by_environment = GetParam();

  // The way not under test gets an empty string, so the result cannot come from the other one.
  const command_run result = by_environment
                                 ? run_release_script("", outside.path().string(), release())
                                 : run_release_script(outside.path().string(), "", release());

  ASSERT_EQ(result.status, 0) << result.output;
  std::vector<std::string> expected;
  for (const fs::path& program : dos_programs()) {
    expected.push_back(program.filename().string());
    EXPECT_EQ(read_file(release() / expected.back()), read_file(program)) << expected.back();
  }
  for (std::string_view alias : example_aliases) {
    expected.push_back("M_" + std::string(alias) + ".COM");
    EXPECT_EQ(read_file(release() / expected.back()), read_file(built_menu_program(alias)))
        << expected.back();
  }
  for (std::string_view name : outside_files) {
    expected.emplace_back(name);
    EXPECT_EQ(read_file(release() / name), standin_contents(name)) << name;
  }
  // Both listings are compared as whole sorted vectors, so an extra file fails as surely as a
  // missing one. The image is checked first, without its own name; the folder holds that one name
  // more, hence the second sort.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(image_file_names(release() / "KVR.IMG"), expected);
  expected.push_back("KVR.IMG");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(file_names(release()), expected);
}

// Bool() supplies false and true, and the lambda turns them into readable test names.
INSTANTIATE_TEST_SUITE_P(named, release_script_with_all_files, ::testing::Bool(),
                         [](const auto& info) {
                           return std::string(info.param ? "by_environment" : "by_cache_variable");
                         });

// The release carries the build's own resident driver unless the outside folder holds another.
TEST_F(release_script, a_driver_in_the_outside_folder_is_shipped_in_place_of_the_built_one) {
  // Without a DOS toolchain there is no built driver that the outside one could replace.
  if (dos_programs().empty()) GTEST_SKIP() << "the build has no DOS toolchain";
  put_standin_files(outside.path(), outside_files.size());
  // TALVORIN.COM is not among outside_files, so put_standin_files has not written it and it has to
  // be added by hand.
  write_file(outside.path() / "TALVORIN.COM", standin_contents("TALVORIN.COM"));

  const command_run result = run_release_script(outside.path().string(), "", release());

  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(read_file(release() / "TALVORIN.COM"), standin_contents("TALVORIN.COM"));
  // The folder and the image are checked separately, since the right driver in one does not prove
  // it is in the other.
  EXPECT_EQ(image_file(release() / "KVR.IMG", "TALVORIN.COM"), standin_contents("TALVORIN.COM"));
}

}  // namespace
}  // namespace kvr::release_test
