// The built install program with FAT disk images as drives. Whatever stops a run (a disk too
// small, a file that is no sound image, an image that may not be written, a failure or a signal
// during the changes), the image stays byte for byte as it was and nothing is left beside it; a
// run that succeeds leaves an image that fsck.fat finds clean and whose files mtools reads back.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "installer/journal_record.h"
#include "installer/posix/empty_disk_image.h"
#include "installer/posix/image_file_posix.h"
#include "tests/installer/host_runs.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_images.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using test_support::file_names;
using test_support::finished_run;
using test_support::read_file;
using test_support::run_install;
using test_support::temporary_folder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Each test gets a fresh root with a release folder, where the runs usually start, and an images
// folder kept apart from it. Because images() holds only what the test put there, a listing of it
// shows whether a run left a working copy behind.
class install_into_image : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(release());
    fs::create_directories(images());
    test_support::put_release_files(release());
  }

  fs::path release() const { return root.path() / "release"; }
  fs::path images() const { return root.path() / "images"; }
  fs::path image() const { return images() / "B.IMG"; }

  // A floppy image holding an earlier AUTOEXEC.BAT and a file of the user's, put there by mtools.
  void make_image(std::uint32_t kilobytes, std::size_t user_file_bytes = 100,
                  const fs::path& where = {}) {
    const fs::path path = where.empty() ? image() : where;
    std::string problem;
    ASSERT_TRUE(make_empty_disk_image(path, kilobytes, problem)) << problem;
    // The order matters: AUTOEXEC.BAT becomes the first entry of the root folder and USER.DAT the
    // second, and the tests that edit raw bytes of the image count on these places.
    test_support::mcopy_in(path, "AUTOEXEC.BAT", "DATE\r\nTIME\r\n");
    test_support::mcopy_in(path, "USER.DAT", std::string(user_file_bytes, 'u'));
  }

  std::vector<std::string> arguments(const fs::path& drive_b,
                                     const std::string& application = "LOTUS",
                                     const std::string& destination = "B:") const {
    // Drive B: is mapped to a host path, which may be an image or a folder, so one test can try
    // both kinds of destination with the same command line.
    return {"--drive",   "B=" + drive_b.string(),
            "--port",    "COM1=none",
            "--port",    "COM2=none",
            application, destination};
  }
  std::vector<std::string> arguments() const { return arguments(image()); }

  // The installation of LOTUS is on the image, every file as mtools reads it, and fsck.fat finds
  // the image clean.
  void expect_installed(const fs::path& path, const std::string& folder = "") {
    EXPECT_EQ(test_support::mtype(path, folder + "M_LOTUS.COM"),
              read_file(release() / "M_LOTUS.COM"));
    EXPECT_EQ(test_support::mtype(path, folder + "TALVORIN.COM"),
              read_file(release() / "TALVORIN.COM"));
    // Matched to the byte: CR LF between the lines, and after the last one no line end but the DOS
    // end-of-file character 0x1A.
    EXPECT_EQ(test_support::mtype(path, folder + "MOUSE.BAT"),
              "TALVORIN /1 /m:1200\r\nM_%1\r\n%1 %2\x1A");
    const test_support::check_report check = test_support::check_file_system(path);
    EXPECT_TRUE(check.clean) << check.text;
  }

  // Only the image is in its folder: no working copy stayed behind.
  void expect_image_as_it_was(const std::string& before) {
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not two whole
    // images.
    EXPECT_TRUE(read_file(image()) == before) << "the image changed";
    EXPECT_THAT(file_names(images()), ElementsAre("B.IMG"));
  }

  temporary_folder root;
};

// The second run works on the image that the first one changed. The root folder is checked only
// after both, so the test also shows that installing into GAMES leaves the first installation
// whole.
TEST_F(install_into_image, installs_onto_an_image_and_into_a_folder_of_it) {
  make_image(360);
  test_support::run_mtools("mmd", image(), {"::GAMES"});
  const finished_run onto_root = run_install(release(), arguments(), "");
  const finished_run into_folder =
      run_install(release(), arguments(image(), "LOTUS", "B:GAMES"), "");

  EXPECT_EQ(onto_root.status, 0) << onto_root.out << onto_root.err;
  EXPECT_EQ(into_folder.status, 0) << into_folder.out << into_folder.err;
  expect_installed(image());
  expect_installed(image(), "GAMES/");
  // The user's earlier AUTOEXEC.BAT must survive under its new name with its old bytes, and
  // USER.DAT must not change at all.
  EXPECT_EQ(test_support::mtype(image(), "AUTOEXEC.OLD"), "DATE\r\nTIME\r\n");
  EXPECT_EQ(test_support::mtype(image(), "USER.DAT"), std::string(100, 'u'));
  EXPECT_THAT(file_names(images()), ElementsAre("B.IMG"));
}

// Each row prepares an image, runs the installation once and expects exit status 1, the row's
// message and an unchanged image. Some rows edit raw folder entries: an entry has 32 bytes, with
// the name in bytes 0 to 10, the attributes in byte 11 and the first cluster in bytes 26 and 27.
// The root folder starts at 512 * 5 = 2560.
TEST_F(install_into_image, a_run_that_fails_or_is_refused_leaves_the_image_as_it_was) {
  // The root folder of a 360 KB floppy: after the boot sector and two tables of two sectors.
  constexpr std::size_t root_folder_at = 512 * (1 + 2 * 2);
  // before_any_question tells two kinds of refusal apart: true for an image turned down at the
  // start, when standard output must stay empty, and false for a run that fails later, after it
  // may have printed something.
  const struct {
    const char* what;
    std::function<void()> prepare;
    const char* message;
    bool before_any_question;
  } cases[] = {
      {"a 160 KB image with files on it",
       [this] {
         // The image has 163840 bytes, of which the boot sector, the tables and the root folder
         // take 3584. USER.DAT takes 158720 of the remaining 160256 and AUTOEXEC.BAT one cluster
         // of 512, which leaves the 1024.
         make_image(160, 155 * 1024);  // 1024 bytes left
       },
       "Insufficient space on destination disk\n", false},
      {"a folder where MOUSE.BAT goes, found at the last change",
       [this] {
         make_image(360);
         // A folder of that name cannot be replaced by a file, so the run fails with its other
         // changes already made, and none of them may reach the image.
         test_support::run_mtools("mmd", image(), {"::MOUSE.BAT"});
       },
       "Unable to create MOUSE.BAT on drive B:\n", false},
      {"a file that is not FAT",
       [this] { test_support::write_file(image(), std::string(368640, '\xF6')); },
       "is not a FAT disk image: its boot sector does not begin with a jump.", true},
      {"two files sharing a cluster",
       [this] {
         make_image(360);
         std::vector<std::uint8_t> bytes = test_support::read_image(image());
         // USER.DAT, the second entry, starts where AUTOEXEC.BAT does.
         bytes[root_folder_at + 32 + 26] = bytes[root_folder_at + 26];
         bytes[root_folder_at + 32 + 27] = bytes[root_folder_at + 27];
         test_support::write_image(image(), bytes);
       },
       "is damaged: USER.DAT and AUTOEXEC.BAT share cluster", true},
      {"an entry after the end mark of the root folder",
       [this] {
         make_image(360);
         // Entry 4 begins at 2560 + 4 * 32 = 2688. Entry 2 starts with a zero byte, which ends a
         // FAT folder, so a reader that simply stopped there would never notice the stray name.
         std::vector<std::uint8_t> bytes = test_support::read_image(image());
         // AUTOEXEC.BAT and USER.DAT, then the end mark, an empty entry and a stray one.
         std::memcpy(bytes.data() + root_folder_at + 4 * 32, "STRAY   TXT", 11);
         test_support::write_image(image(), bytes);
       },
       "is damaged: the root folder holds entries after its end mark", true},
      {"a root folder without a free entry",
       [this] {
         make_image(360);
         std::vector<std::uint8_t> bytes = test_support::read_image(image());
         // Empty files in the 110 entries after AUTOEXEC.BAT and USER.DAT.
         for (int entry = 2; entry < 112; ++entry) {
           const std::string name = "FILE" + std::to_string(1000 + entry) + "TXT";
           std::memcpy(bytes.data() + root_folder_at + entry * 32, name.data(), 11);
           bytes[root_folder_at + entry * 32 + 11] = 0x20;
         }
         test_support::write_image(image(), bytes);
       },
       "Unable to rename B:AUTOEXEC.BAT to AUTOEXEC.OLD: the root folder is full\n", false},
      {"an image that nobody may write",
       [this] {
         make_image(360);
         // Replaces the whole mode, so no write permission is left for the owner either.
         fs::permissions(image(), fs::perms::owner_read | fs::perms::group_read);
       },
       "B.IMG is read-only.\n", true},
      {"an image with a second hard link",
       [this] {
         make_image(360);
         // The second name lies outside images(), so that the listing there still shows B.IMG
         // alone. For the same reason the loop has to remove it separately before the next row.
         fs::create_hard_link(image(), root.path() / "ALSO.IMG");
       },
       "has 1 other hard link(s)", true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    fs::remove_all(images());
    fs::remove(root.path() / "ALSO.IMG");
    fs::create_directories(images());
    row.prepare();
    // Taken after the row's edits: a damaged image must stay exactly as damaged as it was, with no
    // attempt at repair.
    const std::string before = read_file(image());

    const finished_run run = run_install(release(), arguments(), "");

    EXPECT_EQ(run.status, 1) << run.out << run.err;
    // Either stream may carry the message. In the rows that also demand an empty standard output,
    // it must therefore be on standard error.
    EXPECT_THAT(run.out + run.err, HasSubstr(row.message));
    EXPECT_THAT(run.out, Not(HasSubstr("complete")));
    if (row.before_any_question) {
      EXPECT_EQ(run.out, "");
    }
    expect_image_as_it_was(before);
  }
}

// Names are only ever opened: no part of one is read as a command, a wildcard or an offset.
TEST_F(install_into_image, takes_every_image_name_for_the_name_of_a_file) {
  // The first two names would create a file PWNED if a shell ever saw them; the others hold an
  // offset in the mtools manner, shell separators with wildcards, and a leading dash.
  for (const char* name :
       {"$(touch PWNED).img", "`touch PWNED`.img", "d@@0.img", "a;b|c*?[x].img", "-i.img"}) {
    SCOPED_TRACE(name);
    const fs::path path = images() / name;
    const finished_run made = run_install(release(), {"--new-disk", path.string(), "360"}, "");
    ASSERT_EQ(made.status, 0) << made.err;

    const finished_run run = run_install(release(), arguments(path), "");

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // This can demand a single file because each round ends by moving its image out of the folder.
    EXPECT_THAT(file_names(images()), ElementsAre(name));
    // The program runs in this folder, so a command executed from a name would leave its PWNED
    // file here.
    EXPECT_THAT(file_names(release()), ElementsAre("M_LOTUS.COM", "TALVORIN.COM", "V_KVRHGC.BIN"));
    // mtools itself reads such names as commands and offsets: it judges a plainly named copy.
    fs::rename(path, root.path() / "COPY.IMG");
    expect_installed(root.path() / "COPY.IMG");
  }
}

// The run has to write to the target: putting a new file in place of the link would leave the real
// image without the installation. Both folders are listed, since a working copy could be left
// beside the link as well as beside the image.
TEST_F(install_into_image, a_link_named_as_an_image_updates_the_image_it_leads_to) {
  make_image(360);
  const fs::path links = root.path() / "links";
  fs::create_directories(links);
  fs::create_symlink(image(), links / "DISK.IMG");

  const finished_run run = run_install(release(), arguments(links / "DISK.IMG"), "");

  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(fs::is_symlink(links / "DISK.IMG"));
  EXPECT_THAT(file_names(links), ElementsAre("DISK.IMG"));
  expect_installed(image());
  EXPECT_THAT(file_names(images()), ElementsAre("B.IMG"));
}

TEST_F(install_into_image, refuses_an_image_in_the_release_folder) {
  make_image(360);
  fs::rename(image(), release() / "B.IMG");
  // The snapshot holds names and bytes, so it would show a changed image, a changed release file
  // and an added file alike.
  const test_support::tree before = test_support::snapshot(release());

  const finished_run run =
      run_install(release(), {"--drive", "B=B.IMG", "--port", "COM1=none", "LOTUS"}, "");

  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("B.IMG is in the release folder, which is never changed"));
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(test_support::snapshot(release()) == before);
}

// The output is held once the program has written what it writes up to `after`, as a rehearsal
// shows; the signal comes then.
std::size_t held_after(const finished_run& rehearsal, const std::string& after) {
  // Counts the bytes up to and including the text: found at 200 with a length of 50, it gives 250.
  // A text that is not found gives 0, which holds the program before its first byte of output.
  const std::size_t at = rehearsal.out.find(after);
  return at == std::string::npos ? 0 : at + after.size();
}

// The rehearsal, on an image with the same contents, shows how many bytes the program writes up to
// the chosen line. The real run gets a pipe with just that much room, so a full pipe means that
// the line is out and the rest of the installation has yet to be reported.
TEST_F(install_into_image, a_signal_during_the_changes_puts_nothing_on_the_image) {
  make_image(360, 100, images() / "REHEARSAL.IMG");
  const finished_run rehearsal = run_install(release(), arguments(images() / "REHEARSAL.IMG"), "");
  ASSERT_EQ(rehearsal.status, 0) << rehearsal.out;
  // Removed so that the last check can demand B.IMG alone in the folder.
  fs::remove(images() / "REHEARSAL.IMG");
  make_image(360);
  const std::string before = read_file(image());
  test_support::piped_program program(
      release(), arguments(),
      held_after(rehearsal, "Copying TALVORIN.COM to drive B: . . . .  Completed\n"));
  // Ended before the wait for the full pipe, because the program would otherwise stop at a
  // question and never write that far.
  program.end_input();

  ASSERT_TRUE(program.wait_until_held()) << program.screen();
  program.signal(SIGTERM);
  // Reading the pipe empty lets the program go on to its own ending. It must exit with status 1
  // after reporting the interruption, not die of the signal.
  const int status = program.finish();

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << program.screen();
  EXPECT_THAT(program.screen(), HasSubstr("\nInterrupted\n"));
  EXPECT_THAT(program.screen(), HasSubstr("Error detected installing LOTUS\n"));
  expect_image_as_it_was(before);
}

// Waits until the destination holds the installation: an image written anew, or a folder whose
// record of changes is gone once they were kept.
bool kept(const fs::path& destination, const std::string& image_before) {
  // Looks about once a millisecond, 30000 times, so it gives up after some 30 seconds. For a
  // folder, MOUSE.BAT has to be there as well as both record names gone: before the first change
  // there is no record either. image_before matters only when the destination is an image.
  for (int look = 0; look < 30000; ++look) {
    const bool done = fs::is_directory(destination)
                          ? fs::exists(destination / "MOUSE.BAT") &&
                                !fs::exists(destination / "INST0000.JN1") &&
                                !fs::exists(destination / "INST0000.JN2")
                          : read_file(destination) != image_before;
    if (done) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Once the run has begun to keep its changes, a signal no longer undoes them: the run ends as a
// success, and says so. The program is held as it is about to say "complete".
TEST_F(install_into_image, a_signal_once_the_changes_are_kept_ends_the_run_as_a_success) {
  const fs::path folder = root.path() / "folder";
  fs::create_directories(folder);
  // The same earlier file should make the program print the same text for the folder as for the
  // image, so that one rehearsal gives the holding point for both.
  test_support::write_file(folder / "AUTOEXEC.BAT", "DATE\r\nTIME\r\n");  // as on the image
  make_image(360, 100, images() / "REHEARSAL.IMG");
  const finished_run rehearsal = run_install(release(), arguments(images() / "REHEARSAL.IMG"), "");
  ASSERT_EQ(rehearsal.status, 0) << rehearsal.out;
  fs::remove(images() / "REHEARSAL.IMG");
  make_image(360);
  for (const fs::path& destination : {image(), folder}) {
    SCOPED_TRACE(destination.filename().string());
    test_support::piped_program program(
        release(), arguments(destination),
        held_after(rehearsal, "Creating MOUSE.BAT on drive B: . .  Completed\n"));
    // As in the test before, the questions have to be out of the way or the pipe would not fill.
    program.end_input();

    const std::string image_before = read_file(image());
    ASSERT_TRUE(program.wait_until_held()) << program.screen();
    // The full pipe only tells how far the output has come. The signal must wait until the disk
    // itself shows the finished changes, or it could still arrive while they can be undone.
    ASSERT_TRUE(kept(destination, image_before)) << program.screen();
    program.signal(SIGINT);
    const int status = program.finish();

    // Status 0 sets this case apart from a signal during the changes, where the same kind of run
    // exits with 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << program.screen();
    EXPECT_THAT(program.screen(), HasSubstr("Installation of LOTUS complete\n"));
  }
  // Checked once the loop is over: the run into the folder must not have disturbed the image
  // either.
  expect_installed(image());
  EXPECT_EQ(read_file(folder / "MOUSE.BAT"), "TALVORIN /1 /m:1200\r\nM_%1\r\n%1 %2\x1A");
  EXPECT_THAT(file_names(images()), ElementsAre("B.IMG"));
}

// With no changes under way there is nothing to undo, and the signal ends the program directly.
// The wait status then names SIGTERM itself, where a signal during the changes gives an exit
// status of 1.
TEST_F(install_into_image, a_signal_at_a_question_ends_the_program_and_leaves_the_image) {
  make_image(360);
  const std::string before = read_file(image());
  test_support::piped_program program(release(), arguments());

  // Seeing the question proves that the program has started and now waits for input, so the signal
  // cannot come too early.
  ASSERT_TRUE(program.read_until("[Y or N, default = N]")) << program.screen();
  program.signal(SIGTERM);
  const int status = program.finish();

  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  expect_image_as_it_was(before);
}

// A second run on a disk that a run holds stops before asking anything; the first run goes on.
TEST_F(install_into_image, one_run_at_a_time_on_an_image_or_a_folder) {
  const fs::path folder = root.path() / "folder";
  fs::create_directories(folder);
  make_image(360);
  for (const fs::path& destination : {image(), folder}) {
    SCOPED_TRACE(destination.filename().string());
    // With its input left open, the first run stays at its question and holds the destination for
    // as long as the second one tries.
    test_support::piped_program first(release(), arguments(destination));
    ASSERT_TRUE(first.read_until("[Y or N, default = N]")) << first.screen();
    // A folder has no bytes of its own to compare; the empty string makes the check below skip it.
    const std::string before = fs::is_directory(destination) ? "" : read_file(destination);

    // Measured on the steady clock, which a change of the system time does not move.
    const auto start = std::chrono::steady_clock::now();
    const finished_run second = run_install(release(), arguments(destination), "");
    const auto waited = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.out, "");
    EXPECT_THAT(second.err, HasSubstr("is in use by another installation: nothing was changed"));
    EXPECT_GE(waited, std::chrono::seconds(1)) << "a run that is just ending is waited for";
    if (!before.empty()) {
      EXPECT_TRUE(read_file(destination) == before);
    }
    // The first run now gets the end of its input and must complete normally, although another run
    // was turned away meanwhile.
    const int status = first.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << first.screen();
  }
  expect_installed(image());
  EXPECT_TRUE(fs::exists(folder / "MOUSE.BAT"));
}

TEST_F(install_into_image, an_image_changed_by_another_program_during_the_run_is_not_written_over) {
  make_image(360);
  test_support::piped_program program(release(), arguments());
  // The question marks a point where the run is under way and the image not yet written, so the
  // edit that follows falls in between.
  ASSERT_TRUE(program.read_until("[Y or N, default = N]")) << program.screen();
  // Another program writes the image meanwhile, here its boot sector's maker's name.
  std::vector<std::uint8_t> bytes = test_support::read_image(image());
  // Bytes 3 to 10 of the boot sector do not describe the layout. The image keeps its size and
  // stays a sound FAT image, so the program has to notice the change by other means than finding
  // it damaged.
  std::copy_n("ANOTHER ", 8, bytes.begin() + 3);
  test_support::write_image(image(), bytes);
  // The other program's version is what has to survive, not the image from before the run.
  const std::string theirs = read_file(image());

  const int status = program.finish();

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << program.screen();
  EXPECT_THAT(program.screen(), HasSubstr("B.IMG changed on disk during the installation"));
  EXPECT_THAT(program.screen(), Not(HasSubstr("complete")));
  expect_image_as_it_was(theirs);
}

// On an image as on a folder, a record that this program did not write is never acted on: the
// run stops before any question and the image stays byte for byte as it was.
TEST_F(install_into_image, a_record_that_this_program_did_not_write_is_never_acted_on) {
  // record_text makes one record of each list, which goes onto the image as INST0000.JN1. The
  // lists name the user's USER.DAT, in capitals or small letters, name a file in a subfolder, or
  // go on after COMMIT. Acting on one of them could cost the user a file.
  for (const std::vector<std::string>& lines : std::vector<std::vector<std::string>>{
           {"NEW USER.DAT"},
           {"NEW user.dat"},
           {"NEW SUB\\DEEP.TXT"},
           {"PUT A.TXT USER.DAT - 5 0"},
           {"DEL X USER.DAT", "COMMIT"},
           {"NEW INST0001.NEW", "PUT AUTOEXEC.BAT INST0001.NEW - 4 00000000", "COMMIT",
            "NEW INST0002.NEW"}}) {
    SCOPED_TRACE(lines.front());
    make_image(360);
    test_support::mcopy_in(image(), "INST0000.JN1", record_text(lines));
    const std::string before = read_file(image());

    const finished_run run = run_install(release(), arguments(), "");

    EXPECT_EQ(run.status, 1) << run.out;
    // The match ends at the bracket, which leaves open the reason given after it.
    EXPECT_THAT(run.out, HasSubstr("B:INST0000.JN1 is not a record that this program wrote ("));
    EXPECT_THAT(run.out, Not(HasSubstr("Do you want")));
    expect_image_as_it_was(before);
    // Each record is tried on a new image, so no round can be affected by the one before.
    fs::remove(image());
  }
}

// A working copy that a run killed while writing the image left carries this program's mark and
// goes; the user's own copies of the image stay, whatever they are named.
TEST_F(install_into_image, the_next_run_removes_a_working_copy_that_a_killed_run_left) {
  make_image(360);
  const std::string image_bytes = read_file(image());
  // The mark is computed from the bytes of the image as it is now. It goes into both the name and
  // the trailer of the working copy, which ties that copy to this image.
  content_mark mark;
  mark.add(std::string_view(image_bytes));
  const fs::path left =
      images() / (working_copy_prefix(image()) + "Qw3Er5" + working_copy_suffix(mark));
  // Zeros in the length of the image stand for contents not yet written; the name and the trailer
  // alone have to identify the file as a working copy.
  test_support::write_file(left,
                           std::string(image_bytes.size(), '\0') + working_copy_trailer(mark));
  // Named much like a working copy, but without the mark in its name or a trailer at its end. The
  // run must mention it and leave it for the user to decide.
  const fs::path unmarked = images() / ".B.IMG.kvr-install-Qw3Er5";
  for (const fs::path& copy : {images() / ".B.IMG.backup", images() / ".B.IMG.before", unmarked}) {
    test_support::write_file(copy, image_bytes);
  }

  const finished_run run = run_install(release(), arguments(), "");

  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.out,
              HasSubstr(left.string() + " deleted: a working copy that an interrupted run"));
  EXPECT_THAT(run.out, HasSubstr(unmarked.string() + " looks like a working copy"));
  // A file that merely begins with the image's name is not even mentioned.
  EXPECT_THAT(run.out, Not(HasSubstr(".B.IMG.backup")));
  expect_installed(image());
  // ElementsAre also compares the order: names with a leading dot sort before B.IMG.
  EXPECT_THAT(file_names(images()),
              ElementsAre(".B.IMG.backup", ".B.IMG.before", unmarked.filename().string(), "B.IMG"));
}

TEST_F(install_into_image, installs_from_a_release_image_and_leaves_it_untouched) {
  const fs::path release_image = images() / "RELEASE.IMG";
  std::string problem;
  ASSERT_TRUE(make_empty_disk_image(release_image, 1440, problem)) << problem;
  // The image gets the same files as the release folder, which then serves as the reference for
  // what arrives at the destination.
  for (const auto& entry : fs::directory_iterator(release())) {
    test_support::mcopy_in(release_image, entry.path().filename().string(),
                           read_file(entry.path()));
  }
  const std::string release_before = read_file(release_image);
  const fs::path destination = root.path() / "destination";
  fs::create_directories(destination);

  const finished_run run =
      run_install(root.path(),
                  {"--drive", "A=" + release_image.string(), "--drive", "B=" + destination.string(),
                   "--port", "COM1=none", "--port", "COM2=none", "LOTUS"},
                  "");

  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(read_file(destination / "M_LOTUS.COM"), read_file(release() / "M_LOTUS.COM"));
  EXPECT_EQ(read_file(destination / "TALVORIN.COM"), read_file(release() / "TALVORIN.COM"));
  EXPECT_TRUE(read_file(release_image) == release_before);

  // A second path to the same image. Comparing the two paths as text would miss it, and the run
  // would then install onto its own source.
  fs::create_symlink(release_image, images() / "SAME.IMG");
  const finished_run onto_itself = run_install(
      root.path(),
      {"--drive", "A=" + release_image.string(), "--drive", "B=" + (images() / "SAME.IMG").string(),
       "--port", "COM1=none", "--port", "COM2=none", "LOTUS"},
      "");
  EXPECT_EQ(onto_itself.status, 1);
  EXPECT_EQ(onto_itself.out, "") << "refused before any question";
  EXPECT_THAT(onto_itself.err, HasSubstr("Drives A: and B: are one image"));
  EXPECT_TRUE(read_file(release_image) == release_before);
  EXPECT_THAT(file_names(images()), ElementsAre("RELEASE.IMG", "SAME.IMG"));
}

// The free space can be checked by hand: 720 * 1024 is 737280, and 730112 free bytes leave 7168,
// or 14 sectors of 512 bytes, for the boot sector, the two tables and the root folder.
TEST(install_new_disk, makes_an_empty_floppy_of_a_size_named_exactly) {
  temporary_folder root;
  const finished_run made = run_install(root.path(), {"--new-disk", "B.IMG", "720"}, "");
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "B.IMG: empty 720 KB floppy disk image, 730112 bytes free\n");
  EXPECT_EQ(fs::file_size(root.path() / "B.IMG"), 720u * 1024);
  EXPECT_TRUE(test_support::check_file_system(root.path() / "B.IMG").clean);

  // The size is left out here, and the existing file must still be refused; its unchanged length
  // of 720 KB shows that no image of another size took its place.
  const finished_run again = run_install(root.path(), {"--new-disk", "B.IMG"}, "");
  EXPECT_EQ(again.status, 1);
  EXPECT_THAT(again.err, HasSubstr("never replaces a file"));
  EXPECT_EQ(fs::file_size(root.path() / "B.IMG"), 720u * 1024) << "the first image is kept";

  // Only the exact spelling of a listed size counts. 1000 is a number but no floppy size, 720k and
  // 360.0 begin with a valid one, 0360 has a leading zero, and 99999999999 does not fit in 32
  // bits.
  for (const char* size : {"1000", "720k", "1440K", "-1", "360.0", "0360", "", "99999999999"}) {
    SCOPED_TRACE(size);
    const finished_run odd = run_install(root.path(), {"--new-disk", "C.IMG", size}, "");
    EXPECT_EQ(odd.status, 1);
    EXPECT_THAT(odd.err, HasSubstr("is not a floppy size; the sizes are 160, 180, 320, 360, 720, "
                                   "1200, 1440 or 2880 (KB)"));
    // The size has to be judged before the file is created, or a refused C.IMG would show up here.
    EXPECT_THAT(file_names(root.path()), ElementsAre("B.IMG"));
  }
  // The size is valid this time, so the refusal can only come from the extra word; again no C.IMG
  // may be made.
  const finished_run more = run_install(root.path(), {"--new-disk", "C.IMG", "360", "LOTUS"}, "");
  EXPECT_EQ(more.status, 1);
  EXPECT_THAT(file_names(root.path()), ElementsAre("B.IMG"));
}

}  // namespace
}  // namespace install
