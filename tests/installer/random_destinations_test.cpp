// Randomized runs: random destinations (the user's files, earlier installations and back-ups,
// names the installer itself uses for its temporary files; on the host also links to files
// outside, case twins and folders where files go), random failures of the simulated platform's
// operations, and interrupts or signals at random points. After every run the release and every
// other folder are as they were; a run that succeeded left exactly what a run without faults
// leaves; any other run left the destination exactly as it was, or, when the recovery itself
// was made to fail, still holds every content the user had.
//
// INSTALL_RANDOM_SEED, INSTALL_RANDOM_CASES (simulated runs) and INSTALL_RANDOM_HOST_CASES change
// the fixed seed and counts of the test command for a longer search.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "installer/installation_flow.h"
#include "installer/uart_ports.h"
#include "tests/installer/host_runs.h"
#include "tests/installer/release_fixture.h"
#include "tests/support/machine_simulated.h"
#include "tests/support/platform_simulated.h"
#include "tests/support/test_disks.h"

namespace install {
namespace {

namespace fs = std::filesystem;

unsigned from_environment(const char* name, unsigned fallback) {
  const char* text = std::getenv(name);
  return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

const unsigned seed = from_environment("INSTALL_RANDOM_SEED", 1987);
const unsigned simulated_cases = from_environment("INSTALL_RANDOM_CASES", 3000);
const unsigned host_cases = from_environment("INSTALL_RANDOM_HOST_CASES", 100);

using random_source = std::mt19937;

bool chance(random_source& random, int percent) {
  return std::uniform_int_distribution<int>(1, 100)(random) <= percent;
}

int between(random_source& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

template <typename T>
const T& pick(random_source& random, const std::vector<T>& choices) {
  return choices[static_cast<std::size_t>(
      between(random, 0, static_cast<int>(choices.size()) - 1))];
}

// What the user answers: the graphics questions, the continue key, and the AUTOEXEC clash
// question should it come.
std::vector<std::string> random_keys(random_source& random) {
  std::vector<std::string> keys;
  const int graphics = between(random, 0, 2);
  if (graphics == 1) {
    keys = {"y\r"};
  } else {
    keys = {"n\r", graphics == 2 ? "y\r" : "\r"};
  }
  keys.push_back("x");
  keys.push_back(pick(random, std::vector<std::string>{"1\r", "2\r", "3\r"}));
  return keys;
}

// Files a destination may hold before the run, each with contents of its own.
const std::vector<std::string> destination_names{
    "NOTES.TXT",   "AUTOEXEC.BAT", "AUTOEXEC.OLD", "MOUSE.BAT",    "TALVORIN.COM",
    "M_LOTUS.COM", "PE.PRO",       "PE.HLP",       "OLDPE.PRO",    "OLDPE1.PRO",
    "OLDPE.HLP",   "INST0001.NEW", "INST0002.OLD", "V_KVRIBM.BIN", "V_KVRHGC.BIN"};

files random_destination(random_source& random) {
  files disk;
  for (const std::string& name : destination_names) {
    if (chance(random, 35)) disk[name] = "the user's " + name;
  }
  return disk;
}

// The kinds of faults a run may meet. A short read is left out: a whole-file read that stops
// within its last record is taken for the end of the file, as the release disk's sizes allow.
const std::vector<operation> fault_kinds{
    operation::open,        operation::create,  operation::read,   operation::write,
    operation::short_write, operation::close,   operation::rename, operation::remove,
    operation::seek,        operation::allocate};

struct simulated_case {
  std::vector<std::string> words;
  std::vector<std::string> keys;
  files before;
  std::vector<std::pair<operation, int>> faults;
  std::optional<std::size_t> interrupt_at;
};

struct simulated_result {
  int exit_code = 0;
  files release;
  files destination;
  files bystander;
  std::string screen;
};

const files bystander_disk{{"AUTOEXEC.BAT", "C drive's own"}, {"INST0001.NEW", "C's own"}};

simulated_result run(const simulated_case& row, bool with_faults) {
  simulated_platform system;
  system.drive('A').files = release_disk;
  system.drive('B').files = row.before;
  system.drive('C').files = bystander_disk;
  for (const std::string& keys : row.keys) system.type_when_asked(keys);
  system.end_input();
  if (with_faults) {
    for (const auto& [what, nth] : row.faults) system.fail(what, nth);
    if (row.interrupt_at) system.interrupt_at(*row.interrupt_at);
  }
  simulated_machine machine;
  machine.attach_uart(0x3F8, 4);
  uart_ports ports(machine);
  const int exit_code = run_installation(system, ports, row.words);
  return {exit_code, system.drive('A').files, system.drive('B').files, system.drive('C').files,
          system.screen()};
}

simulated_case random_simulated_case(random_source& random) {
  simulated_case row;
  row.words = {pick(random, std::vector<std::string>{"LOTUS", "PE", "WS", "FW", "MICROSOFT"})};
  if (chance(random, 20)) row.words.push_back("/M");
  row.keys = random_keys(random);
  row.before = random_destination(random);
  for (int faults = between(random, 0, 2); faults > 0; --faults) {
    row.faults.emplace_back(pick(random, fault_kinds), between(random, 1, 12));
  }
  if (chance(random, 30)) row.interrupt_at = static_cast<std::size_t>(between(random, 1, 90));
  return row;
}

bool holds_content(const files& disk, const std::string& contents) {
  return std::any_of(disk.begin(), disk.end(),
                     [&](const auto& file) { return file.second == contents; });
}

bool recovery_could_fail(const simulated_case& row) {
  return std::any_of(row.faults.begin(), row.faults.end(), [](const auto& fault) {
    return fault.first == operation::rename || fault.first == operation::remove;
  });
}

void check(const simulated_case& row, const simulated_result& clean,
           const simulated_result& result) {
  EXPECT_EQ(result.release, release_disk);
  EXPECT_EQ(result.bystander, bystander_disk);
  if (result.exit_code == exit_code::success) {
    ASSERT_EQ(clean.exit_code, exit_code::success);
    for (const auto& [name, contents] : clean.destination) {
      EXPECT_EQ(result.destination.count(name) ? result.destination.at(name) : "(missing)",
                contents)
          << name;
    }
    for (const auto& [name, contents] : result.destination) {
      EXPECT_TRUE(clean.destination.count(name) ||
                  result.screen.find("Unable to delete B:" + name) != std::string::npos)
          << name << " is left over";
    }
    return;
  }
  EXPECT_EQ(result.exit_code, exit_code::failure);
  if (result.destination == row.before) return;
  EXPECT_TRUE(recovery_could_fail(row)) << "the destination is not as it was";
  for (const auto& [name, contents] : row.before) {
    EXPECT_TRUE(holds_content(result.destination, contents)) << name << " of the user is lost";
  }
}

std::string describe(const simulated_case& row) {
  std::string text = "words:";
  for (const std::string& word : row.words) text += " " + word;
  text += "\nbefore:";
  for (const auto& [name, contents] : row.before) text += " " + name;
  text += "\nfaults:";
  for (const auto& [what, nth] : row.faults) {
    text += " " + std::to_string(static_cast<int>(what)) + "#" + std::to_string(nth);
  }
  if (row.interrupt_at) text += "\ninterrupt at journal entry " + std::to_string(*row.interrupt_at);
  return text;
}

TEST(random_destinations, simulated_runs_with_random_faults_and_interrupts_lose_nothing) {
  random_source random(seed);
  int failed = 0;
  int succeeded = 0;
  for (unsigned number = 0; number < simulated_cases && !HasFailure(); ++number) {
    const simulated_case row = random_simulated_case(random);
    SCOPED_TRACE("case " + std::to_string(number) + " of seed " + std::to_string(seed) + "\n" +
                 describe(row));
    const simulated_result clean = run(row, false);
    const simulated_result result = run(row, true);
    SCOPED_TRACE("screen:\n" + result.screen);
    check(row, clean, result);
    (result.exit_code == exit_code::success ? succeeded : failed) += 1;
  }
  // A search whose faults never bite, or always do, searches nothing.
  EXPECT_GT(failed, static_cast<int>(simulated_cases) / 10);
  EXPECT_GT(succeeded, static_cast<int>(simulated_cases) / 10);
}

// On the host: the built program in a fresh set of folders for every case.
struct host_folders {
  test_support::temporary_folder root;
  fs::path release() const { return root.path() / "release"; }
  fs::path destination() const { return root.path() / "destination"; }
  fs::path outside() const { return root.path() / "outside"; }
};

void put(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

const std::vector<std::string> host_names{"AUTOEXEC.BAT", "AUTOEXEC.OLD", "MOUSE.BAT",
                                          "TALVORIN.COM", "M_LOTUS.COM",  "V_KVRHGC.BIN",
                                          "INST0001.NEW", "NOTES.TXT"};

// Each name gets nothing, a file, a link to a file outside, a dangling link, a folder, or a file
// and its case twin.
void random_host_destination(random_source& random, const host_folders& folders) {
  for (const std::string& name : host_names) {
    const fs::path at = folders.destination() / name;
    switch (between(random, 0, 9)) {
      case 0:
      case 1:
        put(at, "the user's " + name);
        break;
      case 2:
        put(folders.outside() / name, "outside " + name);
        fs::create_symlink(folders.outside() / name, at);
        break;
      case 3:
        fs::create_symlink(folders.outside() / ("gone " + name), at);
        break;
      case 4:
        fs::create_directories(at / "inside");
        put(at / "inside" / "KEEP.TXT", "kept in " + name);
        break;
      case 5:
        if (chance(random, 30)) {
          put(at, "the user's " + name);
          std::string twin = name;
          std::transform(twin.begin(), twin.end(), twin.begin(), ::tolower);
          put(folders.destination() / twin, "the twin of " + name);
        }
        break;
      default:
        break;
    }
  }
}

// Every file content and link under the folders, wherever it is.
std::vector<std::string> contents_of(const test_support::tree& before) {
  std::vector<std::string> found;
  for (const auto& [name, entry] : before) {
    if (entry != "folder") found.push_back(entry);
  }
  return found;
}

// Until the program has written to its output pipe and the pipe then stays as full as it is for a
// while (the program waits to write more), or the program has ended, whichever comes first. A
// program that writes nothing at all is given a tenth of a second to start.
void wait_until_blocked_or_ended(pid_t pid, int pipe_end, int filler) {
  int last = -1;
  for (int still = 0, look = 0; (still < 10 || (last == filler && look < 100)) && look < 5000;
       ++look) {
    int waiting = 0;
    ioctl(pipe_end, FIONREAD, &waiting);
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return;
    }
    still = waiting == last ? still + 1 : 0;
    last = waiting;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(random_destinations, host_runs_with_random_destinations_and_signals_lose_nothing) {
  random_source random(seed + 1);
  int signalled = 0;
  int installed = 0;
  for (unsigned number = 0; number < host_cases && !HasFailure(); ++number) {
    host_folders folders;
    for (const fs::path& folder : {folders.release(), folders.destination(), folders.outside()}) {
      fs::create_directories(folder);
    }
    test_support::put_release_files(folders.release());
    random_host_destination(random, folders);
    const bool no_autoexec = chance(random, 30);
    const int signal_number = pick(random, std::vector<int>{0, SIGINT, SIGTERM, SIGHUP});
    // The signal comes when the program has written that much: its output pipe is full then.
    const int written = between(random, 0, 1100);
    const test_support::tree release_before = test_support::snapshot(folders.release());
    const test_support::tree outside_before = test_support::snapshot(folders.outside());
    const test_support::tree destination_before = test_support::snapshot(folders.destination());
    SCOPED_TRACE("host case " + std::to_string(number) + (no_autoexec ? " /M" : "") + ", signal " +
                 std::to_string(signal_number) + " after " + std::to_string(written) + " bytes");

    int output[2];
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    const int capacity = fcntl(output[1], F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, written);
    if (signal_number != 0) {
      const std::string filler(static_cast<std::size_t>(capacity - written), '-');
      ASSERT_EQ(::write(output[1], filler.data(), filler.size()),
                static_cast<ssize_t>(filler.size()));
    }
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const std::vector<std::string> words{"--drive", "B=" + folders.destination().string(),
                                         "--port",  "COM1=none",
                                         "--port",  "COM2=none",
                                         "LOTUS",   no_autoexec ? "/M" : "B:"};
    test_support::child_program program(folders.release(), words, input, output[1], output[1]);
    ::close(input);
    ::close(output[1]);
    if (signal_number != 0) {
      wait_until_blocked_or_ended(program.pid(), output[0], capacity - written);
      ::kill(program.pid(), signal_number);
      ++signalled;
    }
    std::string screen;
    test_support::read_until(output[0], screen, "\x04never printed\x04", std::chrono::seconds(30));
    ::close(output[0]);
    const int status = program.wait();
    SCOPED_TRACE(screen);

    EXPECT_EQ(test_support::snapshot(folders.release()), release_before);
    EXPECT_EQ(test_support::snapshot(folders.outside()), outside_before);
    const test_support::tree after = test_support::snapshot(folders.destination());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      ++installed;
      EXPECT_EQ(after.at("M_LOTUS.COM"),
                "file " + test_support::read_file(folders.release() / "M_LOTUS.COM"));
      EXPECT_EQ(after.at("TALVORIN.COM"),
                "file " + test_support::read_file(folders.release() / "TALVORIN.COM"));
      EXPECT_EQ(after.at("MOUSE.BAT").substr(0, 16), "file TALVORIN /1");
      for (const auto& [name, entry] : after) {
        EXPECT_FALSE(name.starts_with("INST") && !destination_before.count(name)) << name;
      }
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 1) << status;
      EXPECT_EQ(after, destination_before);
    }
    std::vector<std::string> now = contents_of(after);
    for (const auto& more : {release_before, outside_before}) {
      const auto found = contents_of(more);
      now.insert(now.end(), found.begin(), found.end());
    }
    // A success replaces these by design; everything else the user had is still there.
    const bool success = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    for (const auto& [name, entry] : destination_before) {
      if (entry == "folder" ||
          (success && (name == "M_LOTUS.COM" || name == "TALVORIN.COM" || name == "MOUSE.BAT"))) {
        continue;
      }
      EXPECT_NE(std::find(now.begin(), now.end(), entry), now.end()) << name;
    }
  }
  EXPECT_GT(installed, 0);
  EXPECT_GT(signalled, 0);
}

}  // namespace
}  // namespace install
