// The built install program on the host, where a destination may hold what no DOS disk holds:
// links to files elsewhere, names that differ only in case, the release folder itself under
// another name. Whatever the destination holds, no file is lost and nothing outside is written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "installer/journal_record.h"
#include "tests/installer/host_runs.h"
#include "tests/support/test_disks.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using test_support::finished_run;
using test_support::read_file;
using test_support::run_install;
using test_support::snapshot;
using test_support::temporary_folder;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

void put(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// The release folder, a destination folder mapped as B: and a folder outside both, all in one.
class install_safety : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(release());
    fs::create_directories(destination());
    fs::create_directories(outside());
    test_support::put_release_files(release());
  }

  fs::path release() const { return root.path() / "release"; }
  fs::path destination() const { return root.path() / "destination"; }
  fs::path outside() const { return root.path() / "outside"; }
  std::vector<std::string> arguments(std::vector<std::string> words,
                                     const fs::path& drive_b = {}) const {
    std::vector<std::string> all{
        "--drive", "B=" + (drive_b.empty() ? destination() : drive_b).string(),
        "--port",  "COM1=none",
        "--port",  "COM2=none"};
    all.insert(all.end(), words.begin(), words.end());
    return all;
  }

  temporary_folder root;
};

// The release folder and every folder inside it are never changed: a drive mapped to one, or a
// destination named in one, is refused before any question.
TEST_F(install_safety, refuses_the_release_folder_as_destination_however_it_is_named) {
  fs::create_directory_symlink(release(), root.path() / "link");
  fs::create_directory(release() / "SUB");
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    const char* message;  // on standard output, or with "kvr-install: " on standard error
  } cases[] = {
      {"drive A:", arguments({"LOTUS", "A:"}),
       "Drive A: is the release disk itself: install onto another disk\n"},
      {"a folder of drive A:", arguments({"LOTUS", "A:SUB"}),
       "Drive A:SUB\\ is a folder on the release disk: install onto another disk\n"},
      {"a folder of B:", arguments({"LOTUS", "B:RELEASE\\"}, root.path()),
       "Drive B:RELEASE\\ is the release disk itself: install onto another disk\n"},
      {"a folder in a folder of B:", arguments({"LOTUS", "B:RELEASE\\SUB"}, root.path()),
       "Drive B:RELEASE\\SUB\\ is a folder on the release disk: install onto another disk\n"},
      {"B: mapped to the release folder", arguments({"LOTUS"}, release()),
       "kvr-install: Drive B: is "},
      {"B: mapped to a link to it", arguments({"LOTUS"}, root.path() / "link"),
       "kvr-install: Drive B: is "},
      {"B: mapped to a folder in it", arguments({"LOTUS"}, release() / "SUB"),
       "kvr-install: Drive B: is "},
  };
  const test_support::tree release_before = snapshot(release());
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);

    const finished_run run = run_install(release(), row.arguments, "");

    EXPECT_EQ(run.status, 1);
    if (std::string_view(row.message).starts_with("kvr-install: ")) {
      EXPECT_THAT(run.err, HasSubstr(row.message));
      EXPECT_THAT(run.err, HasSubstr("which is in the release folder"));
      EXPECT_EQ(run.out, "") << "refused before any question";
    } else {
      EXPECT_THAT(run.out, EndsWith(row.message));
      EXPECT_THAT(run.out, Not(HasSubstr("graphics mode"))) << "refused before any question";
    }
    EXPECT_EQ(snapshot(release()), release_before);
    EXPECT_TRUE(fs::is_empty(destination()));
  }
}

// Links to files outside are replaced as names, their targets untouched, whether the run
// succeeds or fails (a folder in MOUSE.BAT's place makes it fail at its last file).
TEST_F(install_safety, replaces_links_and_never_writes_through_them) {
  for (const char* name : {"M_LOTUS.COM", "TALVORIN.COM", "AUTOEXEC.BAT"}) {
    put(outside() / name, std::string("outside ") + name);
    fs::create_symlink(outside() / name, destination() / name);
  }
  const test_support::tree outside_before = snapshot(outside());
  {
    SCOPED_TRACE("a failed run");
    fs::create_directories(destination() / "MOUSE.BAT");
    const test_support::tree destination_before = snapshot(destination());

    const finished_run run = run_install(release(), arguments({"LOTUS"}), "");

    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(snapshot(outside()), outside_before);
    EXPECT_EQ(snapshot(destination()), destination_before);
    fs::remove(destination() / "MOUSE.BAT");
  }
  {
    SCOPED_TRACE("a run that succeeds");
    fs::create_symlink(outside() / "MOUSE.BAT", destination() / "MOUSE.BAT");  // dangling

    const finished_run run = run_install(release(), arguments({"LOTUS"}), "");

    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(snapshot(outside()), outside_before);
    const test_support::tree installed = snapshot(destination());
    EXPECT_EQ(installed.at("M_LOTUS.COM"), "file " + read_file(release() / "M_LOTUS.COM"));
    EXPECT_EQ(installed.at("TALVORIN.COM"), "file " + read_file(release() / "TALVORIN.COM"));
    EXPECT_EQ(installed.at("MOUSE.BAT"), "file TALVORIN /1 /m:1200\r\nM_%1\r\n%1 %2\x1A");
    EXPECT_EQ(installed.at("AUTOEXEC.OLD"), "link " + (outside() / "AUTOEXEC.BAT").string());
    EXPECT_EQ(installed.size(), 5u);
  }
}

TEST_F(install_safety, stops_before_any_change_at_names_that_differ_only_in_case) {
  const struct {
    const char* first;
    const char* second;
    bool on_release;
  } cases[] = {
      {"AUTOEXEC.BAT", "autoexec.bat", false},
      {"MOUSE.BAT", "Mouse.Bat", false},
      {"AUTOEXEC.OLD", "autoexec.old", false},
      {"M_LOTUS.COM", "m_lotus.com", true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.second);
    const fs::path folder = row.on_release ? release() : destination();
    fs::remove_all(destination());
    fs::create_directories(destination());
    if (!row.on_release) put(folder / row.first, "the first");
    put(folder / row.second, "the second");
    const test_support::tree before = snapshot(root.path());

    const finished_run run = run_install(release(), arguments({"LOTUS"}), "");

    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out,
                HasSubstr("More than one file is named " + std::string(row.on_release ? "" : "B:") +
                          row.first + ": " + row.first + ", " + row.second + "\n"));
    EXPECT_EQ(snapshot(root.path()), before);
    fs::remove(folder / row.second);
  }
}

// The program is held in the middle of its changes: its output pipe is full right after it
// renamed AUTOEXEC.BAT. The signal comes then; the run puts the disk back and fails.
TEST_F(install_safety, puts_the_destination_back_when_a_signal_comes_during_the_changes) {
  put(destination() / "AUTOEXEC.BAT", "mine");
  put(destination() / "MOUSE.BAT", "an older one");
  const std::string renamed = "B:AUTOEXEC.BAT renamed to AUTOEXEC.OLD\n";
  std::size_t held_after = 0;
  {
    temporary_folder rehearsal;
    fs::copy(destination(), rehearsal.path());
    const finished_run run = run_install(release(), arguments({"LOTUS"}, rehearsal.path()), "");
    ASSERT_EQ(run.status, 0) << run.out;
    held_after = run.out.find(renamed) + renamed.size();
  }
  const test_support::tree before = snapshot(destination());
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    test_support::piped_program program(release(), arguments({"LOTUS"}), held_after);
    program.end_input();  // every question takes its default

    ASSERT_TRUE(program.wait_until_held()) << program.screen();
    program.signal(number);
    const int status = program.finish();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << program.screen();
    // Where the run notices the signal depends on how soon it is delivered on a busy machine;
    // what matters is that it was noticed during the changes and that all of them were undone.
    EXPECT_THAT(program.screen(), HasSubstr(renamed));
    EXPECT_THAT(program.screen(), HasSubstr("\nInterrupted\n\n"));
    EXPECT_THAT(program.screen(), HasSubstr("B:AUTOEXEC.OLD restored to AUTOEXEC.BAT\n"
                                            "Error detected installing LOTUS\n"));
    EXPECT_EQ(snapshot(destination()), before);
  }
}

// A run killed in the middle of its changes leaves them, with its record of them; the next run
// onto the destination puts back what the killed run changed, says so, and installs as a run on
// the untouched destination would.
TEST_F(install_safety, the_next_run_puts_back_what_a_killed_run_left) {
  put(destination() / "AUTOEXEC.BAT", "mine");
  put(destination() / "MOUSE.BAT", "an older one");
  put(destination() / "TALVORIN.COM", "an older driver");
  temporary_folder rehearsal;
  fs::copy(destination(), rehearsal.path());
  const finished_run clean = run_install(release(), arguments({"LOTUS"}, rehearsal.path()), "");
  ASSERT_EQ(clean.status, 0) << clean.out;
  const std::string copied = "Copying TALVORIN.COM to drive B: . . . .  Completed\n";
  const test_support::tree before = snapshot(destination());
  {
    test_support::piped_program killed(release(), arguments({"LOTUS"}),
                                       clean.out.find(copied) + copied.size());
    killed.end_input();
    ASSERT_TRUE(killed.wait_until_held()) << killed.screen();
    killed.signal(SIGKILL);
    const int status = killed.finish();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
  }
  const test_support::tree left = snapshot(destination());
  ASSERT_NE(left, before);
  ASSERT_TRUE(left.count("INST0000.JN1") || left.count("INST0000.JN2"));

  const finished_run next = run_install(release(), arguments({"LOTUS"}), "");

  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_THAT(next.out, HasSubstr("An installation onto B: was interrupted; undoing what it "
                                  "changed:\n"));
  EXPECT_THAT(next.out, HasSubstr("B:AUTOEXEC.OLD restored to AUTOEXEC.BAT\n"));
  EXPECT_EQ(snapshot(destination()), snapshot(rehearsal.path()));
}

// The lines of records that another program could leave on a destination, each as a whole
// record with its checksum right, and records that are not whole.
std::vector<std::pair<std::string, std::string>> hostile_records(const std::string& user_file) {
  std::vector<std::pair<std::string, std::string>> records;
  for (const std::vector<std::string>& lines : std::vector<std::vector<std::string>>{
           {"NEW EVIL\\VICTIM.TXT"},
           {"PUT X.TXT Y.TXT EVIL\\VICTIM.TXT 0 0", "DEL Z.TXT EVIL\\OLDSTUFF.TXT", "COMMIT"},
           {"NEW " + user_file},
           {"NEW user.txt"},
           {"NEW SUB\\DEEP.TXT"},
           {"PUT A.TXT " + user_file + " - 5 0"},
           {"DEL X " + user_file, "COMMIT"},
           {"NEW INST0001.NEW", "PUT " + user_file + " INST0001.NEW - 4 00000000"},
       }) {
    records.emplace_back(lines.front(), record_text(lines));
  }
  records.emplace_back("cut after a whole line", "KVR INSTALL JOURNAL 1\r\nNEW INST0001.NEW\r\n");
  std::string wrong = record_text(std::vector<std::string>{"NEW INST0001.NEW"});
  wrong[wrong.size() - 3] ^= 1;
  records.emplace_back("a wrong checksum", wrong);
  return records;
}

// A record of changes that this program did not write is never acted on, whatever it names:
// through a link to a folder outside, the user's own files, a subfolder. The run stops before any
// question, names the record and how to remove it, and nothing anywhere changes.
TEST_F(install_safety, a_record_that_this_program_did_not_write_is_never_acted_on) {
  fs::create_directory_symlink("../outside", destination() / "EVIL");
  put(outside() / "VICTIM.TXT", "theirs");
  put(outside() / "OLDSTUFF.TXT", "old");
  put(destination() / "USER.TXT", "mine");
  fs::create_directory(destination() / "SUB");
  put(destination() / "SUB" / "DEEP.TXT", "deep");
  for (const char* name : {"X.TXT", "Y.TXT", "Z.TXT", "A.TXT", "X"})
    put(destination() / name, name);
  for (const auto& [what, text] : hostile_records("USER.TXT")) {
    SCOPED_TRACE(what);
    for (const char* record : {"INST0000.JN1", "INST0000.JN2"}) {
      put(destination() / record, text);
      const test_support::tree destination_before = snapshot(destination());
      const test_support::tree outside_before = snapshot(outside());

      const finished_run run = run_install(release(), arguments({"LOTUS"}), "");

      EXPECT_EQ(run.status, 1) << run.out;
      EXPECT_THAT(run.out, HasSubstr("B:" + std::string(record) +
                                     " is not a record that this program wrote ("));
      EXPECT_THAT(run.out, HasSubstr("delete B:" + std::string(record)));
      EXPECT_THAT(run.out, Not(HasSubstr("Do you want")));
      EXPECT_EQ(snapshot(destination()), destination_before);
      EXPECT_EQ(snapshot(outside()), outside_before);
      fs::remove(destination() / record);
    }
  }
}

// Before any change a signal ends the program as it would any program, also at the AUTOEXEC clash
// question, which comes after the first rename was tried.
TEST_F(install_safety, a_signal_at_a_question_ends_the_program_with_nothing_changed) {
  put(destination() / "AUTOEXEC.BAT", "mine");
  put(destination() / "AUTOEXEC.OLD", "stale");
  const test_support::tree before = snapshot(destination());
  test_support::piped_program program(release(), arguments({"LOTUS"}));
  program.type("\n\n\n");  // the graphics questions and the continue key

  ASSERT_TRUE(program.read_until("Enter a 1, 2, or 3: ")) << program.screen();
  program.signal(SIGINT);
  const int status = program.finish();

  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(snapshot(destination()), before);
}

// Locking a folder for the run must not lock the run out of the same folder mapped again.
TEST_F(install_safety, a_folder_mapped_to_two_drives_is_claimed_once) {
  std::vector<std::string> words = arguments({"LOTUS"});
  words.insert(words.begin(), {"--drive", "C=" + destination().string()});

  const finished_run run = run_install(release(), words, "");

  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(read_file(destination() / "M_LOTUS.COM"), read_file(release() / "M_LOTUS.COM"));
}

TEST_F(install_safety, refuses_a_serial_device_that_cannot_be_opened) {
  const finished_run run =
      run_install(release(),
                  {"--drive", "B=" + destination().string(), "--port",
                   "COM2=" + (root.path() / "no-such-device").string(), "LOTUS"},
                  "");

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr("kvr-install: --port COM2=" +
                                 (root.path() / "no-such-device").string() + ": cannot open "));
  EXPECT_TRUE(fs::is_empty(destination()));
}

}  // namespace
}  // namespace install
