/*
 * Runs an image_file on real files in a temporary folder. Most tests open a freshly formatted 360K
 * image to be changed, edit the volume in memory and then look at the disk before or after
 * commit(), reading it by path as another program would. The others cover what must be left alone:
 * unsuitable files, an image written by someone else meanwhile, one locked elsewhere, and files
 * that only resemble a killed run's working copy.
 */
#include "installer/posix/image_file_posix.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "installer/fat/empty_floppy.h"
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

class image_file_test : public ::testing::Test {
 protected:
  // `before` is read last, so it holds the image with AUTOEXEC.BAT already on it. The mode is set
  // explicitly so that the permission check after a commit does not depend on the umask.
  void SetUp() override {
    test_support::format_image(path, 360);
    test_support::mcopy_in(path, "AUTOEXEC.BAT", "PROMPT $P$G\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    before = read_file(path);
  }

  // A function that returns a value cannot use ASSERT_TRUE, so a failed open is only recorded here
  // and the caller must test the result before using it.
  std::optional<image_file> open(const fs::path& named) {
    std::string problem;
    std::optional<image_file> file = image_file::open(named, image_file::use::change, problem);
    EXPECT_TRUE(file) << problem;
    return file;
  }

  // What an installation does: a back-up, a copy and a batch file.
  static void change(fat_volume& volume) {
    // The rename comes first because it frees the name AUTOEXEC.BAT for the new batch file. 3000
    // bytes need six sectors of 512 (five hold 2560), so the write covers more than one.
    ASSERT_EQ(volume.rename("AUTOEXEC.BAT", "AUTOEXEC.OLD"), fat_status::done);
    ASSERT_EQ(volume.write("M_LOTUS.COM", std::string(3000, 'm')), fat_status::done);
    ASSERT_EQ(volume.write("AUTOEXEC.BAT", "MOUSE\r\n"), fat_status::done);
  }

  void expect_changed_by_the_run(const fs::path& image) {
    EXPECT_EQ(test_support::mtype(image, "AUTOEXEC.OLD"), "PROMPT $P$G\r\n");
    EXPECT_EQ(test_support::mtype(image, "AUTOEXEC.BAT"), "MOUSE\r\n");
    EXPECT_EQ(test_support::mtype(image, "M_LOTUS.COM"), std::string(3000, 'm'));
    const test_support::check_report check = test_support::check_file_system(image);
    EXPECT_TRUE(check.clean) << check.text;
  }

  // Declared before `path`, whose initializer uses it: members are initialized in the order they
  // are declared.
  test_support::temporary_folder folder;
  fs::path path = folder.path() / "B.IMG";
  std::string before;
};

TEST_F(image_file_test, changes_reach_the_image_only_on_commit_with_its_permissions) {
  auto file = open(path);
  ASSERT_TRUE(file);
  change(file->volume());
  EXPECT_EQ(read_file(path), before) << "nothing is written before the commit";

  ASSERT_EQ(file->commit(), "");

  expect_changed_by_the_run(path);
  EXPECT_THAT(file_names(folder.path()), ElementsAre("B.IMG"));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(image_file_test, a_link_named_as_the_image_updates_what_it_leads_to_and_stays_a_link) {
  const fs::path elsewhere = folder.path() / "links";
  fs::create_directory(elsewhere);
  fs::create_symlink(path, elsewhere / "LINK.IMG");
  auto file = open(elsewhere / "LINK.IMG");
  ASSERT_TRUE(file);
  change(file->volume());

  ASSERT_EQ(file->commit(), "");

  // A rename over the name as it was given would have put a plain file where the link was.
  EXPECT_TRUE(fs::is_symlink(elsewhere / "LINK.IMG"));
  EXPECT_EQ(fs::read_symlink(elsewhere / "LINK.IMG"), path);
  expect_changed_by_the_run(path);
  EXPECT_THAT(file_names(elsewhere), ElementsAre("LINK.IMG"));
  EXPECT_THAT(file_names(folder.path()), ElementsAre("B.IMG", "links"));
}

TEST_F(image_file_test, refuses_an_image_it_cannot_change_safely_and_leaves_it_as_it_was) {
  std::vector<std::uint8_t> damaged = test_support::read_image(path);
  // Byte 1536 begins sector 3: sector 0 is the boot sector and each table of a 360K disk takes
  // two, so the first table fills sectors 1 and 2.
  damaged[512 * 3] ^= 0x01;  // the second allocation table differs from the first
  const struct {
    const char* what;
    std::function<fs::path()> prepare;
    const char* message;
  } cases[] = {
      {"a hard link elsewhere",
       [&] {
         fs::create_hard_link(path, folder.path() / "OTHER.IMG");
         return path;
       },
       "has 1 other hard link(s)"},
      {"read-only",
       [&] {
         fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
         return path;
       },
       "B.IMG is read-only."},
      {"damaged",
       [&] {
         test_support::write_image(path, damaged);
         return path;
       },
       "B.IMG is damaged: its allocation tables differ. Nothing was changed; fsck.fat can repair"},
      {"not FAT",
       [&] {
         // 368640 is 360 * 1024, the length of a real 360K image, so the refusal comes from the
         // contents and not from the size.
         test_support::write_file(path, std::string(368640, '\xF6'));
         return path;
       },
       "is not a FAT disk image: its boot sector does not begin with a jump."},
      {"larger than a floppy",
       [&] {
         // That is 2949121 bytes. The file only grows, so its boot sector is still good and its
         // length is what gets refused.
         fs::resize_file(path, 2880 * 1024 + 1);
         return path;
       },
       "is larger than any floppy disk image"},
      {"a FIFO",
       [&] {
         fs::remove(path);
         mkfifo(path.c_str(), 0600);
         return path;
       },
       "is not a disk image file."},
      {"a dangling link",
       [&] {
         fs::create_symlink(folder.path() / "GONE.IMG", folder.path() / "LINK.IMG");
         return folder.path() / "LINK.IMG";
       },
       "LINK.IMG does not exist."},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove(entry.path());
    test_support::write_file(path, before);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path named = row.prepare();
    // Taken after prepare(), so the comparison below is with the spoiled state and not with
    // `before`.
    const std::vector<std::string> names = file_names(folder.path());
    // Reading a FIFO would block here, so anything but a regular file is given no bytes, and its
    // contents are not compared later.
    const std::string bytes = fs::is_regular_file(path) ? read_file(path) : "";
    std::string problem;

    // An open that waits (for a FIFO's writer) gets a time limit, so that it fails the test
    // rather than holding it.
    auto opening = std::async(std::launch::async, [&] {
      return image_file::open(named, image_file::use::change, problem).has_value();
    });
    // A reader blocked on the FIFO wakes once a writer opens it; O_NONBLOCK keeps that open from
    // blocking in its turn when no reader is there.
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the open waits";
      ::close(::open(named.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));  // lets it end
    }
    // get() waits for the other thread to end, which is what lets `problem` be read below.
    EXPECT_FALSE(opening.get());

    EXPECT_THAT(problem, HasSubstr(row.message));
    EXPECT_EQ(file_names(folder.path()), names);
    if (fs::is_regular_file(path)) {
      EXPECT_TRUE(read_file(path) == bytes);
    }
  }
}

TEST_F(image_file_test, an_image_changed_on_disk_meanwhile_is_not_written_over) {
  auto file = open(path);
  ASSERT_TRUE(file);
  change(file->volume());
  test_support::mcopy_in(path, "NOTES.TXT", "written by someone else meanwhile");
  const std::string theirs = read_file(path);

  EXPECT_THAT(file->commit(), HasSubstr("B.IMG changed on disk during the installation"));

  EXPECT_TRUE(read_file(path) == theirs);
  EXPECT_THAT(file_names(folder.path()), ElementsAre("B.IMG"));
}

TEST_F(image_file_test, a_second_run_waits_a_moment_then_stops_while_the_first_holds_the_image) {
  // flock() ties a lock to the open file and not to the process, so this separate open can stand
  // for another run inside the same process.
  const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const auto start = std::chrono::steady_clock::now();
  std::string problem;

  EXPECT_FALSE(image_file::open(path, image_file::use::change, problem));

  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_THAT(problem, HasSubstr("B.IMG is in use by another installation: nothing was changed"));
  ::close(holder);
  // Closing the only descriptor dropped the lock, and the refused open must not have kept one
  // either.
  EXPECT_TRUE(open(path));
}

// A working copy is this program's only by its name and its mark: the trailer of one that a run
// was killed while writing, or the image that its name's checksum names. Everything else stays,
// and a file that only looks like a working copy is named.
TEST_F(image_file_test, removes_only_the_working_copies_that_carry_this_programs_mark) {
  const std::string image_bytes = read_file(path);
  content_mark image;
  image.add(std::string_view(image_bytes));
  const std::string prefix = folder.path() / working_copy_prefix(path);
  const std::string half_written = prefix + "a1B2c3" + working_copy_suffix(image);
  const std::string trailer_cut_off = prefix + "Qw3Er5" + working_copy_suffix(image);
  const std::string other_bytes = prefix + "Zz9Yy8" + working_copy_suffix(image);
  const std::string unmarked = prefix + "a1B2c3";
  std::string first_half = image_bytes.substr(0, image_bytes.size() / 2);
  // Zeros pad the half image to full length, so the trailer appended below stands at offset
  // image.size, where that of an unfinished copy belongs.
  first_half.resize(image_bytes.size());
  test_support::write_file(half_written, first_half + working_copy_trailer(image));
  // The moment between cutting the trailer off and renaming: no trailer, but the contents match
  // the checksum in the name.
  test_support::write_file(trailer_cut_off, image_bytes);
  // As long as the image, a trailer of another image's size.
  std::string forged = image_bytes;
  // The flipped bit makes the contents miss the checksum in the name, and the trailer names a size
  // one byte too large, so neither proof holds.
  forged.back() ^= 1;
  test_support::write_file(other_bytes,
                           forged + working_copy_trailer({image.size + 1, image.checksum}));
  // The name has the prefix and six characters but no checksum, so it lacks the full form: the
  // file is reported and kept.
  test_support::write_file(unmarked, "half written by an earlier version");
  // The user's own copies, FAT images all of them.
  for (const char* copy : {".B.IMG.backup", ".B.IMG.before", ".B.IMG.Xy12Z9"}) {
    // None of these names has the whole prefix, so they appear in neither list.
    test_support::write_file(folder.path() / copy, image_bytes);
  }
  test_support::write_file(folder.path() / ".C.IMG.kvr-install-a1B2c3", "another image's");
  auto file = open(path);
  ASSERT_TRUE(file);

  const image_file::leftovers found = file->remove_leftovers();

  EXPECT_THAT(found.removed, ::testing::UnorderedElementsAre(half_written, trailer_cut_off));
  EXPECT_THAT(found.kept, ::testing::UnorderedElementsAre(other_bytes, unmarked));
  // Capitals sort before small letters, which puts Xy12Z9 before backup and the Zz9Yy8 copy before
  // the a1B2c3 one.
  EXPECT_THAT(
      file_names(folder.path()),
      ElementsAre(".B.IMG.Xy12Z9", ".B.IMG.backup", ".B.IMG.before",
                  fs::path(other_bytes).filename().string(), fs::path(unmarked).filename().string(),
                  ".C.IMG.kvr-install-a1B2c3", "B.IMG"));
}

}  // namespace
}  // namespace install
