#include "tests/installer/host_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "tests/installer/release_fixture.h"
#include "tests/support/files.h"

namespace test_support {

namespace fs = std::filesystem;

namespace {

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
  for (auto entry = fs::recursive_directory_iterator(folder, error);
       entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().lexically_relative(folder).string();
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
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
}

int child_program::wait() {
  if (ended_) return status_;
  while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
  }
  ended_ = true;
  return status_;
}

finished_run run_install(const fs::path& folder, const std::vector<std::string>& arguments,
                         const std::string& input) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    std::abort();
  }
  child_program program(folder, arguments, in[0], out[1], err[1]);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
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

}  // namespace test_support
