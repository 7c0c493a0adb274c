/*
 * Runs the platform against real temporary folders and, for the console, against a pipe as
 * keyboard and a plain file as screen. The disk tests build a folder tree, map parts of it to
 * drive letters, act through DOS names and then check the results and what is left on the host.
 * The console tests write a whole script into the pipe and close it before the first read, so that
 * reading past the last line meets a definite end of input.
 */
#include "installer/posix/platform_posix.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "installer/file_copying.h"
#include "tests/support/test_disks.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using test_support::file_names;
using test_support::temporary_folder;
using ::testing::ElementsAre;

TEST(posix_platform, free_space_is_that_of_the_mapped_folder) {
  temporary_folder folder;
  posix_platform system({".", {{'B', folder.path()}}});
  struct statvfs info {};
  ASSERT_EQ(statvfs(folder.path().c_str(), &info), 0);
  // The expected figure is capped as well: 2147450880 is 65535 times 32768, and a host disk
  // usually has more free than that.
  const auto expected = static_cast<std::int64_t>(
      std::min<std::uint64_t>(std::uint64_t{info.f_bavail} * info.f_frsize, 2147450880));

  // Number 2 is drive B; 3 is C, which the settings leave out, so it must give -1.
  const std::int64_t reported = free_space(system, 2);

  // Whole clusters of at most 32 KiB, and other programs may be writing meanwhile.
  EXPECT_GT(reported, 0);
  // The leeway is 16 MiB either way.
  EXPECT_NEAR(reported, expected, 16 << 20);
  EXPECT_EQ(free_space(system, 3), -1);
}

TEST(posix_platform, keeps_the_name_a_file_already_has_and_stays_inside_the_drive) {
  temporary_folder folder;
  fs::create_directory(folder.path() / "Sub");
  std::ofstream(folder.path() / "Sub" / "mouse.bat") << "old";
  std::ofstream(folder.path() / "outside.txt") << "x";
  // The drive starts at Sub, so outside.txt lies one level above its root.
  posix_platform system({".", {{'B', folder.path() / "Sub"}}});

  // The host has mouse.bat, which under DOS rules is the same name, so creating it must fail.
  EXPECT_FALSE(system.create_file("B:MOUSE.BAT"));
  ASSERT_TRUE(system.rename_file("B:mouse.BAT", "MOUSE.OLD"));

  EXPECT_THAT(file_names(folder.path() / "Sub"), ElementsAre("MOUSE.OLD"));
  // The file does exist on the host; bad_name rather than a count shows that ".." is refused as a
  // name.
  EXPECT_EQ(system.count_records("B:..\\OUTSIDE.TXT").status, name_status::bad_name);
  EXPECT_FALSE(system.rename_file("B:MOUSE.OLD", "..\\MOUSE.BAT"));
}

TEST(posix_platform, finds_files_in_folders_of_the_drive_without_regard_to_case) {
  temporary_folder folder;
  fs::create_directories(folder.path() / "Tools" / "Mouse");
  // 513 is one byte more than 512, so the count of 2 below includes a last record that is only
  // partly filled.
  std::ofstream(folder.path() / "Tools" / "Mouse" / "talvorin.com") << std::string(513, 't');
  posix_platform system({".", {{'C', folder.path()}}});

  EXPECT_EQ(system.count_records("C:\\TOOLS\\MOUSE\\TALVORIN.COM").records, 2u);
  // The same file by a lower-case letter, forward slashes and no leading slash.
  EXPECT_EQ(system.count_records("c:tools/mouse/TALVORIN.COM").records, 2u);
  EXPECT_EQ(system.count_records("C:\\TOOLS\\TALVORIN.COM").status, name_status::not_found);
  EXPECT_TRUE(system.create_file("C:\\TOOLS\\MOUSE\\MOUSE.BAT"));
  EXPECT_FALSE(system.create_file("C:\\GAMES\\MOUSE.BAT")) << "no such folder";
}

// Each folder is opened once: a drive named through a link stays the folder that the link led to
// when the disks were made, and a folder inside a drive is never reached through a link.
TEST(posix_platform, keeps_the_folder_a_drive_was_opened_as_and_follows_no_link_inside_it) {
  temporary_folder folder;
  fs::create_directories(folder.path() / "first");
  fs::create_directories(folder.path() / "second" / "SUB");
  fs::create_directory_symlink(folder.path() / "first", folder.path() / "link");
  fs::create_directory_symlink(folder.path() / "second" / "SUB", folder.path() / "first" / "SUB");
  posix_platform system({".", {{'B', folder.path() / "link"}}});
  // The link is turned to the second folder after the disks were made; a drive that looked its
  // path up again would now land there.
  fs::remove(folder.path() / "link");
  fs::create_directory_symlink(folder.path() / "second", folder.path() / "link");

  EXPECT_TRUE(system.create_file("B:NEW.TXT"));
  EXPECT_FALSE(system.create_file("B:SUB\\INSIDE.TXT")) << "SUB is a link";

  // NEW.TXT is in the folder that the link led to at first, and the second folder is untouched.
  EXPECT_THAT(file_names(folder.path() / "first"), ElementsAre("NEW.TXT", "SUB"));
  EXPECT_THAT(file_names(folder.path() / "second"), ElementsAre("SUB"));
  EXPECT_TRUE(fs::is_empty(folder.path() / "second" / "SUB"));
}

// A link at a destination name is a name like any other: it is renamed or deleted as itself, and
// never written through, whether its target is there or not.
TEST(posix_platform, moves_and_deletes_links_as_themselves_and_never_writes_through_them) {
  temporary_folder folder;
  fs::create_directories(folder.path() / "disk");
  std::ofstream(folder.path() / "outside.txt") << "outside";
  fs::create_symlink(folder.path() / "outside.txt", folder.path() / "disk" / "MOUSE.BAT");
  // The target gone.txt is never made. Opening such a link with plain O_CREAT would create the
  // target outside the drive, which is what the refusal below rules out.
  fs::create_symlink(folder.path() / "gone.txt", folder.path() / "disk" / "AUTOEXEC.BAT");
  posix_platform system({".", {{'B', folder.path() / "disk"}}});

  EXPECT_FALSE(system.create_file("B:MOUSE.BAT"));
  EXPECT_FALSE(system.create_file("B:AUTOEXEC.BAT")) << "a dangling link";
  EXPECT_TRUE(system.rename_file("B:MOUSE.BAT", "INST0001.OLD"));
  EXPECT_TRUE(system.rename_file("B:AUTOEXEC.BAT", "AUTOEXEC.OLD"));
  EXPECT_TRUE(system.delete_file("B:INST0001.OLD"));

  EXPECT_THAT(file_names(folder.path() / "disk"), ElementsAre("AUTOEXEC.OLD"));
  // is_symlink looks at the entry itself, so it holds although the target is missing.
  EXPECT_TRUE(fs::is_symlink(folder.path() / "disk" / "AUTOEXEC.OLD"));
  std::string outside;
  std::getline(std::ifstream(folder.path() / "outside.txt"), outside);
  EXPECT_EQ(outside, "outside");
}

TEST(posix_platform, names_every_case_twin_and_knows_a_folder_however_it_is_mapped) {
  temporary_folder folder;
  fs::create_directories(folder.path() / "release" / "Sub");
  // Two files that differ only in case need a host file system that tells case apart; elsewhere
  // the second would overwrite the first.
  std::ofstream(folder.path() / "release" / "PE.PRO") << "one";
  std::ofstream(folder.path() / "release" / "pe.pro") << "two";
  fs::create_directory_symlink(folder.path() / "release", folder.path() / "link");
  posix_platform system(
      {folder.path() / "release", {{'B', folder.path() / "link"}, {'C', folder.path()}}});

  EXPECT_THAT(system.entries_named("PE.PRO"), ElementsAre("PE.PRO", "pe.pro"));
  EXPECT_TRUE(system.same_folder("B:", "A:")) << "through a link";
  EXPECT_TRUE(system.same_folder("C:release\\", "A:")) << "as a folder of another drive";
  EXPECT_TRUE(system.same_folder("C:RELEASE\\SUB\\", "A:SUB\\"));
  EXPECT_FALSE(system.same_folder("C:", "A:"));
  // A folder that does not exist is not even the same as itself.
  EXPECT_FALSE(system.same_folder("C:MISSING\\", "C:MISSING\\"));
}

// A keyboard that is not a terminal: a script on a pipe.
class posix_console : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(keys_), 0);
    output_ = ::open((folder_.path() / "screen").c_str(), O_RDWR | O_CREAT, 0600);
    // Only the descriptors are set; terminals, signals and images stay null.
    system_ = std::make_unique<posix_platform>(posix_settings{".", {}, keys_[0], output_});
  }
  void TearDown() override {
    ::close(keys_[0]);
    // type_and_close leaves -1 here, which keeps the write end from being closed twice.
    if (keys_[1] >= 0) ::close(keys_[1]);
    ::close(output_);
  }
  // Nothing reads while this writes, so a script has to fit into the pipe's buffer. Closing the
  // write end is what gives the reader its end of input.
  void type_and_close(std::string_view keys) {
    ASSERT_EQ(::write(keys_[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    ::close(keys_[1]);
    keys_[1] = -1;
  }
  std::string screen() {
    std::ifstream file(folder_.path() / "screen", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  temporary_folder folder_;
  int keys_[2] = {-1, -1};
  int output_ = -1;
  std::unique_ptr<posix_platform> system_;
};

TEST_F(posix_console, reads_lines_and_keys_and_goes_on_at_the_end_of_the_script) {
  // The first line ends in CR LF and must lose both; the second is longer than an answer may be,
  // and of its 100 characters 79 are kept. The next read gives k, so the other 21 are dropped with
  // the line. The k has no line end after it.
  type_and_close("lotus\r\n" + std::string(100, 'x') + "\nk");
  platform& system = *system_;

  EXPECT_EQ(system.read_answer(), "lotus");
  EXPECT_EQ(system.read_answer(), std::string(79, 'x'));
  EXPECT_TRUE(system.key_waiting());
  EXPECT_EQ(system.read_key(), 'k');
  EXPECT_EQ(system.read_answer(), "") << "the end of the script is an empty answer";
  EXPECT_FALSE(system.key_waiting()) << "nothing more will come";
  // Past the end a key reads as Enter, so a question that waits for a key does not hang.
  EXPECT_EQ(system.read_key(), '\r');
  system.print_console("Enter Application Name: ");

  // Without a terminal to echo them, the answers show on the screen.
  EXPECT_EQ(screen(), "lotus\n" + std::string(79, 'x') + "\n\nEnter Application Name: ");
}

TEST_F(posix_console, a_script_gives_a_line_for_each_key_and_keeps_it_from_being_discarded) {
  // Each key takes a whole line: x drops the rest of its line, the empty line is Enter, and the
  // third line gives the code 3.
  type_and_close("x and the rest\n\n\x03\n1\n");
  platform& system = *system_;

  system.discard_typed_keys();
  EXPECT_EQ(system.read_key(), 'x');
  EXPECT_EQ(system.read_key(), '\r') << "an empty line is Enter";
  EXPECT_EQ(system.read_key(), 3);
  EXPECT_EQ(system.read_answer(), "1");
  // Taking the last line does not yet count as the end; only the read after it, which finds
  // nothing, does.
  EXPECT_FALSE(system.input_ended());
  EXPECT_EQ(system.read_key(), '\r');
  EXPECT_TRUE(system.input_ended());
}

}  // namespace
}  // namespace install
