/*
 * Checks that a transaction either puts its changes into the image or leaves the image's bytes
 * alone, and that no working copy stays behind in either case. Starting from a freshly formatted
 * 360K image, the tests commit, discard, let the object go out of scope, and make begin() or
 * commit() fail.
 */
#include "installer/posix/image_transaction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "tests/support/files.h"
#include "tests/support/test_disks.h"
#include "tests/support/test_images.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using test_support::check_file_system;
using test_support::file_names;
using test_support::format_image;
using test_support::mcopy_in;
using test_support::mtype;
using test_support::read_file;
using test_support::temporary_folder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class image_transaction_test : public ::testing::Test {
 protected:
  void SetUp() override {
    format_image(path, 360);
    mcopy_in(path, "AUTOEXEC.BAT", "PROMPT $P$G\r\n");
    // Differs from the 0600 that mkostemp() gives a new file, so a commit that lost the image's
    // permissions would be noticed.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    before = read_file(path);
  }

  std::optional<image_transaction> begin() {
    std::string problem;
    std::optional<image_transaction> transaction = image_transaction::begin(path, problem);
    EXPECT_TRUE(transaction) << problem;
    return transaction;
  }

  // What an installation does: a back-up, a copy and a batch file.
  static void change(fat_image& disk) {
    // A failed ASSERT_TRUE leaves only this function; the test that called it still goes on.
    ASSERT_TRUE(disk.rename("AUTOEXEC.BAT", "AUTOEXEC.OLD")) << disk.problem();
    ASSERT_TRUE(disk.write("M_LOTUS.COM", std::string(3000, 'm'))) << disk.problem();
    ASSERT_TRUE(disk.write("AUTOEXEC.BAT", "MOUSE\r\n")) << disk.problem();
  }

  temporary_folder folder;
  fs::path path = folder.path() / "B.IMG";
  std::string before;
};

TEST_F(image_transaction_test, a_commit_puts_every_change_in_place_with_the_image_permissions) {
  auto transaction = begin();
  ASSERT_TRUE(transaction);
  change(transaction->disk());
  EXPECT_EQ(read_file(path), before);

  std::string problem;
  ASSERT_TRUE(transaction->commit(problem)) << problem;

  EXPECT_EQ(mtype(path, "AUTOEXEC.OLD"), "PROMPT $P$G\r\n");
  EXPECT_EQ(mtype(path, "AUTOEXEC.BAT"), "MOUSE\r\n");
  EXPECT_EQ(mtype(path, "M_LOTUS.COM"), std::string(3000, 'm'));
  EXPECT_TRUE(check_file_system(path).clean) << check_file_system(path).text;
  EXPECT_THAT(file_names(folder.path()), ElementsAre("B.IMG"));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The transaction ended with its first commit, so a second is refused: the working copy's name
  // no longer exists.
  EXPECT_FALSE(transaction->commit(problem));
}

TEST_F(image_transaction_test, changes_not_committed_leave_the_image_byte_for_byte) {
  {
    // Given up explicitly, after which a commit must fail.
    auto transaction = begin();
    ASSERT_TRUE(transaction);
    change(transaction->disk());
    transaction->discard();
    std::string problem;
    EXPECT_FALSE(transaction->commit(problem));
  }
  {
    // Given up by the destructor at the closing brace. The copy is seen to exist just before, so
    // its absence from the list below means that it was deleted.
    auto transaction = begin();
    ASSERT_TRUE(transaction);
    change(transaction->disk());
    EXPECT_TRUE(fs::exists(transaction->working_copy()));
  }
  EXPECT_EQ(read_file(path), before);
  EXPECT_THAT(file_names(folder.path()), ElementsAre("B.IMG"));
}

TEST_F(image_transaction_test, refuses_a_read_only_or_foreign_image_without_leaving_a_copy) {
  // With no write bit set for anyone, the image is refused even when root runs the test.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  std::string problem;
  EXPECT_FALSE(image_transaction::begin(path, problem));
  EXPECT_THAT(problem, HasSubstr("read-only"));

  const fs::path notes = folder.path() / "NOTES.TXT";
  // This file may be written, so its contents are the reason for the refusal.
  std::ofstream(notes) << "not a disk";
  EXPECT_FALSE(image_transaction::begin(notes, problem));
  EXPECT_THAT(problem, HasSubstr("not a FAT disk image"));

  EXPECT_EQ(read_file(path), before);
  EXPECT_THAT(file_names(folder.path()), ElementsAre("B.IMG", "NOTES.TXT"));
}

TEST_F(image_transaction_test, a_commit_that_cannot_replace_the_image_drops_the_copy) {
  auto transaction = begin();
  ASSERT_TRUE(transaction);
  change(transaction->disk());
  // Something else took the image's name meanwhile: a folder that rename() cannot replace.
  fs::rename(path, folder.path() / "SAVED.IMG");
  // Makes B.IMG itself a folder. The copy can still be opened and synced; it is the rename that
  // fails, since a file cannot take a folder's place.
  fs::create_directories(path / "inside");

  std::string problem;
  EXPECT_FALSE(transaction->commit(problem));
  EXPECT_THAT(problem, HasSubstr("Cannot replace"));
  // A working copy left behind would be listed here under its dotted name. SAVED.IMG is the
  // original image, moved aside above.
  EXPECT_THAT(file_names(folder.path()), ElementsAre("B.IMG", "SAVED.IMG"));
  EXPECT_EQ(read_file(folder.path() / "SAVED.IMG"), before);
}

}  // namespace
}  // namespace install
