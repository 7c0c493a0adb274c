// An image's commit seen from below (tests/support/system_call_watch.h): the working copy is on
// the disk before it takes the image's name, and a failed step leaves the image as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/posix/image_file_posix.h"
#include "tests/support/files.h"
#include "tests/support/system_call_watch.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_images.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using test_support::file_names;
using test_support::read_file;

class image_commit_test : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::format_image(path, 360);
    before = read_file(path);
  }

  // The image opened for a run, with one file written on it.
  std::optional<image_file> changed_image() {
    std::string problem;
    std::optional<image_file> file = image_file::open(path, image_file::use::change, problem);
    EXPECT_TRUE(file) << problem;
    if (file) {
      EXPECT_EQ(file->volume().write("M_LOTUS.COM", "menu"), fat_status::done);
    }
    return file;
  }

  test_support::temporary_folder folder;
  fs::path path = folder.path() / "B.IMG";
  // The part of the working copy's path that is known beforehand; the six letters or digits that
  // follow it are chosen when the copy is made. It uses `path`, so it must be declared after it.
  std::string copy_prefix = (folder.path() / working_copy_prefix(path)).string();
  std::string before;
};

std::vector<std::string> described(const std::vector<test_support::system_call>& calls) {
  std::vector<std::string> lines;
  for (const auto& call : calls) {
    // How many writes it takes to fill the copy is no part of the rule tested here, so they are
    // left out.
    if (call.name != "write") lines.push_back(test_support::describe(call));
  }
  return lines;
}

TEST_F(image_commit_test, the_working_copy_is_synced_and_closed_before_it_is_renamed) {
  auto file = changed_image();
  ASSERT_TRUE(file);
  // Made once the image is open, so that the calls of commit() are what it sees.
  test_support::system_call_watch watch;
  ASSERT_EQ(file->commit(), "");
  const std::vector<std::string> calls = described(watch.calls(copy_prefix));
  ASSERT_EQ(calls.size(), 3u) << testing::PrintToString(calls);
  // A line is the call's name, a space and the path, so what follows the first space of the fsync
  // line is the copy's full name.
  const std::string copy = calls[0].substr(calls[0].find(' ') + 1);
  EXPECT_EQ(copy.rfind(copy_prefix, 0), 0u) << copy;
  // Without the fsync before the rename, a power cut could leave the image's name on a file whose
  // contents never reached the disk.
  EXPECT_THAT(calls, testing::ElementsAre("fsync " + copy, "close " + copy,
                                          "rename " + copy + " -> " + path.string()));
  EXPECT_NE(read_file(path), before);
}

TEST_F(image_commit_test, a_failed_write_sync_close_or_rename_leaves_the_image_as_it_was) {
  for (const char* call : {"write", "fsync", "close", "rename"}) {
    // Opened afresh each round; the object of the round before, and with it the lock it held, is
    // gone by then.
    auto file = changed_image();
    ASSERT_TRUE(file);
    test_support::system_call_watch watch;
    watch.fail_next(call, EIO, copy_prefix);
    EXPECT_THAT(file->commit(), testing::HasSubstr("It is as it was.")) << call;
    EXPECT_EQ(read_file(path), before) << call;
    // The folder is looked at too, because a failed commit must also take its working copy away.
    EXPECT_THAT(file_names(folder.path()), testing::ElementsAre("B.IMG")) << call;
  }
}

}  // namespace
}  // namespace install
