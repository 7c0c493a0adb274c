/*
 * Runs the built install program as a child process and gives tests its output, its wait status
 * and the contents of folders. child_program forks, execs and reaps; run_install and piped_program
 * put pipes around it, the first for a run fed all its input at once, the second for a dialogue
 * with signals. Both close their copies of the child's pipe ends right after the fork, since a
 * read sees the end of output only when no writer is left.
 */
#include "tests/installer/host_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "tests/installer/release_fixture.h"
#include "tests/support/files.h"

namespace test_support {

namespace fs = std::filesystem;

namespace {

// A pipe may take less than it is given, so the loop goes on with the rest; an error other than
// EINTR ends it without a report.
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void put_release_files(const fs::path& folder) {
  for (const char* name : {"M_LOTUS.COM", "TALVORIN.COM", "V_KVRHGC.BIN"}) {
    test_support::write_file(folder / name, install::release_disk.at(name));
  }
}

tree snapshot(const fs::path& folder) {
  tree found;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty tree instead of an
  // exception.
  for (auto entry = fs::recursive_directory_iterator(folder, error);
       entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().lexically_relative(folder).string();
    // Asked first, because is_directory follows a link and would record the kind of its target.
    if (entry->is_symlink()) {
      found[name] = "link " + fs::read_symlink(entry->path()).string();
    } else if (entry->is_directory()) {
      found[name] = "folder";
    } else {
      found[name] = "file " + read_file(entry->path());
    }
  }
  return found;
}

child_program::child_program(const fs::path& folder, const std::vector<std::string>& arguments,
                             int input, int output, int error) {
  // Built before the fork, since the child should not allocate; argv points into words, which must
  // not change afterwards.
  std::vector<std::string> words{INSTALL_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ != 0) return;
  // The child: only calls that are safe after fork until exec.
  if (dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(error, 2) < 0 ||
      chdir(folder.c_str()) != 0) {
    _exit(127);
  }
  setsid();
  execv(argv[0], argv.data());
  _exit(127);
}

child_program::~child_program() {
  // A failed fork leaves pid_ at -1, and kill(-1) would signal every process it may reach.
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
}

int child_program::wait() {
  // A second waitpid for a reaped child would fail, so the first status is kept.
  if (ended_) return status_;
  while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
  }
  ended_ = true;
  return status_;
}

finished_run run_install(const fs::path& folder, const std::vector<std::string>& arguments,
                         const std::string& input) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the program from inheriting in[1], with which its standard input would
  // never end; the copies that dup2 makes do not carry the flag.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    std::abort();
  }
  child_program program(folder, arguments, in[0], out[1], err[1]);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Input and error output get threads of their own: with one thread, both sides could block on
  // full pipes.
  std::thread feeder([&] {
    write_all(in[1], input);
    ::close(in[1]);
  });
  finished_run run;
  std::thread error_reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) run.err.append(buffer, n);
  });
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, n);
  feeder.join();
  error_reader.join();
  ::close(out[0]);
  ::close(err[0]);
  const int status = program.wait();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The limit starts anew at each poll, so it bounds a silence and not the whole wait.
bool read_until(int fd, std::string& text, std::string_view wanted, std::chrono::seconds limit) {
  while (text.find(wanted) == std::string::npos) {
    pollfd readable{fd, POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(limit.count() * 1000));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[4096];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count <= 0) return text.find(wanted) != std::string::npos;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return true;
}

piped_program::piped_program(const fs::path& folder, const std::vector<std::string>& arguments,
                             std::optional<std::size_t> held_after) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::abort();
  if (held_after) {
    const int capacity = fcntl(out[1], F_SETPIPE_SZ, 4096);
    if (capacity <= 0 || *held_after >= static_cast<std::size_t>(capacity)) std::abort();
    capacity_ = static_cast<std::size_t>(capacity);
    // With a capacity of 4096 and held_after 100, 3996 filler bytes go in and 100 stay free.
    filler_left_ = capacity_ - *held_after;
    write_all(out[1], std::string(filler_left_, '-'));
  }
  program_.emplace(folder, arguments, in[0], out[1], out[1]);
  ::close(in[0]);
  ::close(out[1]);
  input_ = in[1];
  output_ = out[0];
}

piped_program::~piped_program() {
  end_input();
  // Kills and reaps a program still running, before its output pipe closes.
  program_.reset();
  if (output_ >= 0) ::close(output_);
}

void piped_program::type(std::string_view keys) { write_all(input_, keys); }

void piped_program::end_input() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

bool piped_program::read_until(std::string_view wanted, std::chrono::seconds limit) {
  std::string raw;
  for (;;) {
    if (screen_.find(wanted) != std::string::npos) return true;
    pollfd readable{output_, POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(limit.count() * 1000));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[4096];
    const ssize_t count = ::read(output_, buffer, sizeof buffer);
    if (count <= 0) return screen_.find(wanted) != std::string::npos;
    std::string_view got(buffer, static_cast<std::size_t>(count));
    // The filler may span several reads: with 3996 left, a read of 4096 bytes adds only its last
    // 100 to screen_.
    const std::size_t filler = std::min(filler_left_, got.size());
    filler_left_ -= filler;
    screen_.append(got.substr(filler));
  }
}

bool piped_program::wait_until_held() {
  for (int look = 0; look < 30000; ++look) {
    int waiting = 0;
    ioctl(output_, FIONREAD, &waiting);
    if (static_cast<std::size_t>(waiting) == capacity_) return true;
    siginfo_t info{};
    // WNOWAIT leaves an ended child for wait() to reap, which still needs its status; si_pid stays
    // 0 while the child runs.
    if (waitid(P_PID, static_cast<id_t>(program_->pid()), &info, WEXITED | WNOHANG | WNOWAIT) ==
            0 &&
        info.si_pid == program_->pid()) {
      return false;
    }
    usleep(1000);
  }
  return false;
}

namespace {

// Whether a signal sent to the process still waits for one of its threads to take it.
bool pending(pid_t pid, int number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("State:", 0) == 0 && line.find('Z') != std::string::npos) return false;
    if (line.rfind("ShdPnd:", 0) == 0) {
      // Bit number - 1 of the hexadecimal mask: SIGTERM, 15, is 0x4000.
      return (std::stoull(line.substr(7), nullptr, 16) >> (number - 1)) & 1;
    }
  }
  return false;  // the process is gone
}

}  // namespace

void piped_program::signal(int number) const {
  ::kill(program_->pid(), number);
  for (int look = 0; look < 5000 && pending(program_->pid(), number); ++look) usleep(1000);
  // Taken; a moment more for the program to note it.
  usleep(20000);
}

int piped_program::finish() {
  end_input();
  // Text the program is not expected to write, so reading goes on to the end of output; this also
  // frees a held program, which wait() alone would leave blocked.
  read_until("\x04never written\x04");
  return program_->wait();
}

}  // namespace test_support
