// The built install program on the host: folders as drives, a script or nothing as its keyboard,
// a pseudo-terminal as the mouse's serial port.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/installer/host_runs.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/test_disks.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using test_support::child_program;
using test_support::file_names;
using test_support::finished_run;
using test_support::read_file;
using test_support::run_install;
using test_support::temporary_folder;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A release folder and a destination folder mapped as B:, with no serial device to probe.
class install_program : public ::testing::Test {
 protected:
  void SetUp() override { test_support::put_release_files(release.path()); }

  std::vector<std::string> arguments(std::vector<std::string> words) const {
    std::vector<std::string> all{"--drive", "B=" + destination.path().string(),
                                 "--port",  "COM1=none",
                                 "--port",  "COM2=none"};
    all.insert(all.end(), words.begin(), words.end());
    return all;
  }
  std::string on_destination(const char* name) const {
    return read_file(destination.path() / name);
  }

  temporary_folder release;
  temporary_folder destination;
};

TEST_F(install_program, tells_its_version_and_usage_and_refuses_bad_host_options) {
  const finished_run version = run_install(release.path(), {"--version"}, "");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "kvr-install " PROGRAM_VERSION "\n");

  const finished_run help = run_install(release.path(), {"--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, StartsWith("Usage: kvr-install "));
  EXPECT_THAT(help.out, HasSubstr("--port NAME=DEVICE"));
  EXPECT_THAT(help.out,
              HasSubstr("kvr-install --new-disk IMAGE [160|180|320|360|720|1200|1440|2880]\n"));

  const finished_run bad = run_install(release.path(), {"--drive", "B=missing", "LOTUS"}, "");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_THAT(bad.err, HasSubstr("--drive B=missing: no such folder"));
  EXPECT_TRUE(fs::is_empty(destination.path()));

  const finished_run unknown = run_install(release.path(), arguments({"--mouse", "LOTUS"}), "");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err,
            "kvr-install: unrecognized option '--mouse'\n"
            "Try 'kvr-install --help' for more information.\n");
  EXPECT_TRUE(fs::is_empty(destination.path()));
}

// With nothing to read, every question takes its default: the screen is the one the simulated
// PC shows for the same run.
TEST_F(install_program, installs_unattended_when_the_input_is_empty) {
  const finished_run run = run_install(release.path(), arguments({"LOTUS"}), "");

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, read_file(fs::path(INSTALL_TRANSCRIPTS) / "lotus_alone.txt"));
  EXPECT_THAT(file_names(destination.path()),
              ElementsAre("AUTOEXEC.BAT", "MOUSE.BAT", "M_LOTUS.COM", "TALVORIN.COM"));
  EXPECT_EQ(on_destination("AUTOEXEC.BAT"), "DATE\r\nTIME\r\nMOUSE LOTUS\x1A");
  EXPECT_EQ(on_destination("MOUSE.BAT"), "TALVORIN /1 /m:1200\r\nM_%1\r\n%1 %2\x1A");
  EXPECT_EQ(on_destination("M_LOTUS.COM"), read_file(release.path() / "M_LOTUS.COM"));
}

// One line of the script for each question and for the continue key; the clash question after
// the continue key still gets its line.
TEST_F(install_program, follows_a_script_through_the_whole_dialogue) {
  std::ofstream(destination.path() / "AUTOEXEC.BAT", std::ios::binary) << "mine";
  std::ofstream(destination.path() / "AUTOEXEC.OLD", std::ios::binary) << "stale";
  const std::string script =
      "lotus\n"  // application
      "\n"       // destination B:
      "\n"       // an AUTOEXEC.BAT, yes
      "com2\n"   // the port, waiting before the search
      "n\n"      // IBM graphics
      "y\n"      // Hercules graphics
      "\n"       // the continue key
      "2\n";     // delete AUTOEXEC.OLD

  const finished_run run = run_install(release.path(), arguments({}), script);

  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("Enter Application Name: lotus\n\n"
                                 "Enter Destination Drive [default = B:]: \n\n"
                                 "Do you want an AUTOEXEC.BAT file? (Y/N) [default = Y]: \n"));
  EXPECT_THAT(run.out, HasSubstr("Move the mouse, or enter communication port. [default = COM1]: "
                                 "com2\n"));
  EXPECT_THAT(run.out, HasSubstr("Enter a 1, 2, or 3: 2\n"));
  EXPECT_THAT(run.out, EndsWith("Installation of LOTUS complete\n"));
  EXPECT_EQ(on_destination("AUTOEXEC.OLD"), "mine");
  EXPECT_EQ(on_destination("MOUSE.BAT"), "TALVORIN /2 /m:2100 V_KVRHGC.BIN\r\nM_%1\r\n%1 %2\x1A");
  EXPECT_EQ(on_destination("V_KVRHGC.BIN"), read_file(release.path() / "V_KVRHGC.BIN"));
}

TEST_F(install_program, stops_with_its_exit_code_and_the_destination_unchanged) {
  std::ofstream(destination.path() / "AUTOEXEC.BAT", std::ios::binary) << "mine";
  const struct {
    const char* what;
    std::vector<std::string> words;
    std::string script;
    int status;
    const char* last_words;
  } cases[] = {
      {"Ctrl-C at the continue key", {"LOTUS"}, "\n\n\x03\n", 0, "or Control-Break to abort\n"},
      {"no release disk", {"PE"}, "", 1, "PC Corvane disk not in default drive\n"},
      {"no such drive", {"LOTUS", "Q:"}, "", 1, "Invalid destination drive name Q:\n"},
      {"no application before the end of the script",
       {},
       "nothing\n",
       1,
       "Undefined Application Name: \nNo Application Name given before the end of input\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    const finished_run run = run_install(release.path(), arguments(row.words), row.script);

    EXPECT_EQ(run.status, row.status);
    EXPECT_THAT(run.out, EndsWith(row.last_words));
    EXPECT_THAT(file_names(destination.path()), ElementsAre("AUTOEXEC.BAT"));
    EXPECT_EQ(on_destination("AUTOEXEC.BAT"), "mine");
  }
}

// A folder where the installation puts a file cannot be written over: the copy or the batch file
// fails like any other, and the recovery puts the disk back.
TEST_F(install_program, fails_cleanly_when_a_destination_name_is_a_folder) {
  const struct {
    const char* folder;
    const char* last_heading;
  } cases[] = {
      {"M_LOTUS.COM", "Copying M_LOTUS.COM to drive B: . . . . "},
      {"MOUSE.BAT", "Creating MOUSE.BAT on drive B: . . "},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.folder);
    fs::remove_all(destination.path());
    fs::create_directories(destination.path() / row.folder / "inside");
    std::ofstream(destination.path() / "AUTOEXEC.BAT", std::ios::binary) << "mine";

    const finished_run run = run_install(release.path(), arguments({"LOTUS"}), "");

    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, HasSubstr(std::string(row.last_heading) + "\nUnable to create " +
                                   row.folder + " on drive B:\n"));
    EXPECT_THAT(run.out, EndsWith("B:AUTOEXEC.OLD restored to AUTOEXEC.BAT\n"
                                  "Error detected installing LOTUS\n"
                                  "Resolve problem and repeat installation\n"));
    EXPECT_THAT(file_names(destination.path()), ElementsAre("AUTOEXEC.BAT", row.folder));
    EXPECT_EQ(on_destination("AUTOEXEC.BAT"), "mine");
    EXPECT_TRUE(fs::is_directory(destination.path() / row.folder / "inside"));
  }
}

TEST_F(install_program, fails_cleanly_on_a_read_only_destination) {
  finished_run run;
  {
    const test_support::read_only_folder read_only(destination.path());
    if (!read_only.refused().empty()) GTEST_SKIP() << read_only.refused();

    run = run_install(release.path(), arguments({"LOTUS"}), "");
  }

  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.out, HasSubstr("\nUnable to create M_LOTUS.COM on drive B:\n"));
  EXPECT_THAT(run.out, EndsWith("Error detected installing LOTUS\n"
                                "Resolve problem and repeat installation\n"));
  EXPECT_TRUE(fs::is_empty(destination.path()));
}

// The release disk is sized before the AUTOEXEC clash question; the driver is taken away while
// the question waits, so its copy finds nothing.
TEST_F(install_program, recovers_when_a_release_file_vanishes_after_sizing) {
  std::ofstream(destination.path() / "AUTOEXEC.BAT", std::ios::binary) << "mine";
  std::ofstream(destination.path() / "AUTOEXEC.OLD", std::ios::binary) << "stale";
  test_support::piped_program program(release.path(), arguments({"LOTUS"}));
  program.type("\n\n\n");  // the two graphics questions and the continue key
  ASSERT_TRUE(program.read_until("Enter a 1, 2, or 3: ")) << program.screen();
  fs::remove(release.path() / "TALVORIN.COM");
  program.type("2\n");  // delete AUTOEXEC.OLD
  const int status = program.finish();
  const std::string& screen = program.screen();

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << screen;
  EXPECT_THAT(screen, HasSubstr("Copying TALVORIN.COM to drive B: . \n"
                                "Corvane disk not in default drive\n"));
  EXPECT_THAT(screen, HasSubstr("B:M_LOTUS.COM deleted\n"));
  EXPECT_THAT(file_names(destination.path()), ElementsAre("AUTOEXEC.BAT", "AUTOEXEC.OLD"));
  EXPECT_EQ(on_destination("AUTOEXEC.BAT"), "mine");
  EXPECT_EQ(on_destination("AUTOEXEC.OLD"), "stale") << "its deletion is undone with the rest";
}

// Whatever is typed as the destination, the files go into the folder mapped as B: or nowhere.
// ".." is refused as a folder; a "/" starts an option, so what follows it never reaches a name.
// A folder without its separator is a folder all the same.
TEST_F(install_program, writes_nothing_outside_the_mapped_folder) {
  temporary_folder outer;
  const fs::path mapped = outer.path() / "mapped";
  const struct {
    const char* typed;
    const char* menu_program_at;  // under the mapped folder; null: refused
  } cases[] = {
      {"B:..\\", nullptr},
      {"B:..\\outside\\", nullptr},
      {"B:sub\\..\\..\\", nullptr},
      {"B:\\..\\outside\\", nullptr},
      {"b:\\sub\\", "SUB/M_LOTUS.COM"},
      {"b:sub", "SUB/M_LOTUS.COM"},
      {"B:../outside/", nullptr},
      {"B:/../", nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.typed);
    fs::remove_all(outer.path() / "outside");
    fs::remove_all(mapped);
    fs::create_directories(outer.path() / "outside");
    fs::create_directories(mapped / "SUB");
    std::vector<std::string> words{"--drive", "B=" + mapped.string(), "--port", "COM1=none"};
    // Answers for the application and the drive; the rest take their defaults.
    const std::string script = std::string("lotus\n") + row.typed + "\n";

    const finished_run run = run_install(release.path(), words, script);

    EXPECT_THAT(file_names(outer.path()), ElementsAre("mapped", "outside"));
    EXPECT_TRUE(fs::is_empty(outer.path() / "outside"));
    EXPECT_THAT(file_names(release.path()),
                ElementsAre("M_LOTUS.COM", "TALVORIN.COM", "V_KVRHGC.BIN"));
    if (row.menu_program_at) {
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_EQ(read_file(mapped / row.menu_program_at), read_file(release.path() / "M_LOTUS.COM"));
    } else {
      EXPECT_EQ(run.status, 1) << run.out;
      EXPECT_THAT(run.out, HasSubstr("\nUnable to create M_LOTUS.COM on drive B:"));
      EXPECT_THAT(file_names(mapped), ElementsAre("SUB"));
      EXPECT_TRUE(fs::is_empty(mapped / "SUB"));
    }
  }
}

// A pseudo-terminal stands in for the serial line: the test holds the master side, the program
// opens the other side as COM2.
class pseudo_terminal {
 public:
  pseudo_terminal() {
    char name[64];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) std::abort();
    name_ = name;
    tcgetattr(slave_, &original_);
  }
  ~pseudo_terminal() {
    ::close(master_);
    ::close(slave_);
  }
  const std::string& name() const { return name_; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  termios settings() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  // The line as the mouse needs it: 1200 baud, 8 data bits, no parity, 1 stop bit, raw.
  bool set_for_the_mouse() const {
    const termios now = settings();
    return cfgetispeed(&now) == B1200 && (now.c_cflag & CSIZE) == CS8 &&
           !(now.c_cflag & (PARENB | CSTOPB)) && !(now.c_lflag & (ICANON | ECHO));
  }
  bool as_found() const {
    const termios now = settings();
    return cfgetispeed(&now) == cfgetispeed(&original_) && now.c_cflag == original_.c_cflag &&
           now.c_lflag == original_.c_lflag && now.c_iflag == original_.c_iflag;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
  termios original_{};
};

// The mouse on COM2 moves while the search runs, after a clash of the two port options; the
// search finds COM2, and the script goes on only then.
TEST_F(install_program, finds_the_mouse_on_a_serial_device) {
  pseudo_terminal line;
  std::vector<std::string> words{"--drive", "B=" + destination.path().string(),
                                 "--port",  "COM1=none",
                                 "--port",  "COM2=" + line.name(),
                                 "LOTUS",   "/1",
                                 "/2"};
  test_support::piped_program program(release.path(), words);

  std::atomic<bool> found = false;
  std::atomic<int> bytes_at_1200 = 0;
  std::thread mouse([&] {
    while (!found) {
      // A mouse talks only at its own speed; bytes sent meanwhile are lost to the program.
      if (line.set_for_the_mouse() && ::write(line.master(), "@", 1) == 1) ++bytes_at_1200;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const bool asked_for_graphics = program.read_until("IBM graphics mode");
  found = true;
  mouse.join();
  const int status = program.finish();  // the rest of the questions take their defaults
  const std::string& screen = program.screen();

  ASSERT_TRUE(asked_for_graphics) << screen;
  EXPECT_GT(bytes_at_1200, 0);
  EXPECT_THAT(screen, HasSubstr("More than one Communication Port specified\n"));
  EXPECT_THAT(screen, HasSubstr("[default = COM1]: \n\nDo you want support for IBM"));
  EXPECT_THAT(screen, HasSubstr("Velopad is attached to COM2\n"));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
  EXPECT_EQ(on_destination("MOUSE.BAT"), "TALVORIN /2 /m:1200\r\nM_%1\r\n%1 %2\x1A");
  EXPECT_TRUE(line.as_found()) << "the device's settings are put back";
}

// An interrupt while the port is hooked ends the program as the interrupt would, after the
// device's settings have been put back.
TEST_F(install_program, puts_the_serial_device_back_when_interrupted) {
  pseudo_terminal line;
  std::vector<std::string> words{
      "--drive", "B=" + destination.path().string(), "--port", "COM1=" + line.name(), "LOTUS", "/1",
      "/2"};
  test_support::piped_program program(release.path(), words);

  // Guards against a program that never opens the port.
  for (int look = 0; look < 30000 && !line.set_for_the_mouse(); ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool hooked = line.set_for_the_mouse();
  program.signal(SIGINT);
  const int status = program.finish();

  ASSERT_TRUE(hooked);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_TRUE(line.as_found());
  EXPECT_TRUE(fs::is_empty(destination.path()));
}

// The same for the keyboard, which is in single-key mode while the continue key is read.
TEST_F(install_program, puts_the_keyboard_back_when_terminated_at_the_continue_key) {
  pseudo_terminal console;
  child_program program(release.path(), arguments({"LOTUS"}), console.slave(), console.slave(),
                        console.slave());
  std::string screen;
  ASSERT_TRUE(test_support::read_until(console.master(), screen, "IBM graphics mode"));
  ASSERT_EQ(::write(console.master(), "\n", 1), 1);
  ASSERT_TRUE(test_support::read_until(console.master(), screen, "Hercules graphics mode"));
  ASSERT_EQ(::write(console.master(), "\n", 1), 1);
  ASSERT_TRUE(test_support::read_until(console.master(), screen, "Control-Break to abort"));
  for (int look = 0; look < 30000 && (console.settings().c_lflag & ICANON); ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool single_keys = !(console.settings().c_lflag & ICANON);
  ::kill(program.pid(), SIGTERM);
  const int status = program.wait();

  ASSERT_TRUE(single_keys);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(console.as_found());
  EXPECT_TRUE(fs::is_empty(destination.path()));
}

}  // namespace
}  // namespace install
