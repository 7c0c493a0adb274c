/*
 * Runs DOS commands by writing them into the start-up section of a temporary DOSBox configuration,
 * starting DOSBox through the shell under a time limit, and turning the wait status into an
 * outcome. A DOS exit code comes back through a file: the lines from errorlevel_commands go
 * directly after the program in question, before anything else changes the errorlevel, and
 * read_errorlevel parses the result once the session has ended.
 */
#include "tests/dos/dosbox_run.h"

#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/shell_quoting.h"
#include "tests/support/temporary_folder.h"

namespace kvr {

using test_support::shell_quoted;

namespace {

constexpr int timeout_status = 124;  // what timeout(1) returns when it had to stop DOSBox

std::string configuration(const std::filesystem::path& drive_c,
                          const std::vector<std::string>& commands, const std::string& sections) {
  std::ostringstream conf;
  // The caller's sections must come before [autoexec], since the lines after that header are run
  // as DOS commands.
  conf << "[sdl]\noutput=surface\n"
       << "[cpu]\ncycles=max\n"
       << "[mixer]\nnosound=true\n"
       << "[speaker]\npcspeaker=false\n"
       << sections << "[autoexec]\n"
       << "mount c \"" << drive_c.string() << "\"\n"
       << "c:\n";
  for (const std::string& command : commands) conf << command << "\n";
  conf << "exit\n";
  return conf.str();
}

std::string describe(int status, std::chrono::seconds time_limit) {
  // std::system gives a wait status, not an exit code, so WEXITSTATUS has a meaning only once
  // WIFEXITED holds.
  if (status == -1 || !WIFEXITED(status)) return "DOSBox could not be run";
  if (WEXITSTATUS(status) == timeout_status) {
    return "DOSBox did not finish within " + std::to_string(time_limit.count()) + " s";
  }
  return "DOSBox ended with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

dosbox_outcome run_in_dosbox(const std::filesystem::path& drive_c,
                             const std::vector<std::string>& commands,
                             std::chrono::seconds time_limit, const std::string& sections) {
  dosbox_outcome outcome;
  if (std::system("command -v dosbox > /dev/null 2>&1") != 0) {
    outcome.problem =
        "dosbox is not installed (Debian package dosbox; see scripts/install-deps.sh)";
    return outcome;
  }
  const test_support::temporary_folder temporary_home{"kvr_dosbox"};
  const std::filesystem::path& home = temporary_home.path();
  const std::filesystem::path conf = home / "dosbox.conf";
  const std::filesystem::path log = home / "dosbox.log";
  // The drive's path is made absolute because the shell changes into the temporary home before
  // DOSBox resolves the mount.
  test_support::write_file(conf,
                           configuration(std::filesystem::absolute(drive_c), commands, sections));
  const std::string command =
      "cd " + shell_quoted(home.string()) + " && HOME=" + shell_quoted(home.string()) +
      " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 " +
      std::to_string(time_limit.count()) + " dosbox -conf " + shell_quoted(conf.string()) +
      " -exit > " + shell_quoted(log.string()) + " 2>&1";
  const int status = std::system(command.c_str());
  outcome.log = test_support::read_file(log);
  outcome.finished = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!outcome.finished) outcome.problem = describe(status, time_limit);
  return outcome;
}

// DOSBox opens a redirection before it tests the condition of "if", so a
// skipped "if ... echo n > file" would still empty the file. Each level is
// therefore appended, in ascending order, behind a first line without digits.
std::vector<std::string> errorlevel_commands(const std::string& file, int highest) {
  std::vector<std::string> commands = {"echo errorlevel > " + file,
                                       "if not errorlevel 1 echo 0 >> " + file};
  // "if errorlevel n" holds for n and above, so the last number written is the highest level
  // reached. With highest 2, status 1 leaves 1, while status 5 leaves 1 and then 2, which reads
  // back as 2.
  for (int level = 1; level <= highest; ++level) {
    commands.push_back("if errorlevel " + std::to_string(level) + " echo " + std::to_string(level) +
                       " >> " + file);
  }
  return commands;
}

int read_errorlevel(const std::filesystem::path& path) {
  std::istringstream lines(test_support::read_file(path));
  int level = -1;
  for (std::string line; std::getline(lines, line);) {
    // Later numbers replace earlier ones, and the heading line is skipped; stoi stops at the blank
    // or carriage return after the digits.
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
      level = std::stoi(line);
    }
  }
  return level;
}

}  // namespace kvr
