/*
 * Checks the making of empty floppy images on real files in a temporary folder: one test covers
 * the finished image, the other the refusals and what they leave on disk. Both end by listing the
 * folder, which would reveal a temporary file left behind.
 */
#include "installer/posix/empty_disk_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/files.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_images.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using test_support::file_names;
using test_support::read_file;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(empty_disk_image, is_a_clean_floppy_of_that_size_with_a_serial_number_of_its_own) {
  test_support::temporary_folder folder;
  std::string problem;

  ASSERT_TRUE(make_empty_disk_image(folder.path() / "B.IMG", 720, problem)) << problem;
  ASSERT_TRUE(make_empty_disk_image(folder.path() / "C.IMG", 720, problem)) << problem;

  // 720 KB is 737280 bytes, the whole disk and not just its used part.
  EXPECT_EQ(fs::file_size(folder.path() / "B.IMG"), 720u * 1024);
  const test_support::check_report check = test_support::check_file_system(folder.path() / "B.IMG");
  EXPECT_TRUE(check.clean) << check.text;
  // Offset 0x27 of a FAT12 or FAT16 boot sector holds the four-byte volume serial number.
  EXPECT_NE(read_file(folder.path() / "B.IMG").substr(0x27, 4),
            read_file(folder.path() / "C.IMG").substr(0x27, 4));
  EXPECT_THAT(file_names(folder.path()), ElementsAre("B.IMG", "C.IMG"));
}

TEST(empty_disk_image, never_opens_what_is_there_and_leaves_nothing_behind_when_it_fails) {
  test_support::temporary_folder folder;
  const fs::path existing = folder.path() / "B.IMG";
  std::ofstream(existing) << "a disk I keep";
  // The link's target does not exist, so a check that followed the link would take the name as
  // free.
  fs::create_symlink("ELSEWHERE.IMG", folder.path() / "LINK.IMG");
  std::string problem;

  EXPECT_FALSE(make_empty_disk_image(existing, 1440, problem));
  EXPECT_THAT(problem, HasSubstr("exists already"));
  EXPECT_FALSE(make_empty_disk_image(folder.path() / "LINK.IMG", 1440, problem));
  EXPECT_THAT(problem, HasSubstr("exists already"));
  // 1000 KB is no standard size and is refused before a file is made.
  EXPECT_FALSE(make_empty_disk_image(folder.path() / "ODD.IMG", 1000, problem));
  EXPECT_THAT(problem, HasSubstr("360, 720, 1200, 1440 or 2880"));
  // The folder NO is missing, so the temporary file cannot be created.
  EXPECT_FALSE(make_empty_disk_image(folder.path() / "NO" / "C.IMG", 360, problem));
  EXPECT_THAT(problem, HasSubstr("Cannot make"));

  EXPECT_EQ(read_file(existing), "a disk I keep");
  // Writing through the link would have created this file.
  EXPECT_FALSE(fs::exists(folder.path() / "ELSEWHERE.IMG"));
  EXPECT_THAT(file_names(folder.path()), ElementsAre("B.IMG", "LINK.IMG"));
}

}  // namespace
}  // namespace install
