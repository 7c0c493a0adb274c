/*
 * Runs a program with its three standard streams on in-memory files. run_child writes the input
 * first, spawns the child with those files as descriptors 0, 1 and 2, waits for it to end and then
 * reads the other two back. Small owning classes release the descriptors and spawn actions on each
 * way out. A failure before the start leaves started false and puts the reason in errors.
 */
#include "tests/support/child_process.h"

#include <errno.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>

namespace test_support {

namespace {

// A file in memory. The child's standard streams are such files rather than pipes, so neither
// side waits for the other and a child that ends early never raises SIGPIPE here.
class memory_file {
 public:
  // A failed creation leaves -1, which run_child checks. Close-on-exec keeps this descriptor out
  // of the child, while the copies made by dup2 stay open there.
  memory_file() : fd_(memfd_create("kvr-child", MFD_CLOEXEC)) {}
  ~memory_file() {
    if (fd_ >= 0) close(fd_);
  }
  memory_file(const memory_file&) = delete;
  memory_file& operator=(const memory_file&) = delete;

  int fd() const { return fd_; }

  bool fill(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // The child's descriptor shares this file offset. Without the rewind it would start at the end
    // and find no input.
    return lseek(fd_, 0, SEEK_SET) == 0;
  }

  std::string contents() const {
    std::string text;
    char buffer[65536];
    for (off_t offset = 0;;) {
      // pread carries its own offset, so the shared one, which the child's writes have moved,
      // needs no rewinding.
      const ssize_t count = pread(fd_, buffer, sizeof buffer, offset);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(count));
      offset += count;
    }
  }

 private:
  int fd_;
};

// The pointers lead into the caller's strings, hence the non-const reference: the vector must
// outlive the spawn and stay unchanged. The closing null marks the end of the list for exec.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Gives the exit code, or nothing when the child was killed by a signal or could not be waited
// for; a wait interrupted by a signal is repeated.
std::optional<int> wait_for(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

class spawn_actions {
 public:
  spawn_actions() { posix_spawn_file_actions_init(&actions_); }
  ~spawn_actions() { posix_spawn_file_actions_destroy(&actions_); }
  spawn_actions(const spawn_actions&) = delete;
  spawn_actions& operator=(const spawn_actions&) = delete;

  bool redirect(int from, int to) {
    return posix_spawn_file_actions_adddup2(&actions_, from, to) == 0;
  }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

child_run run_child(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment, std::string_view input) {
  child_run run;
  memory_file in, out, err;
  spawn_actions actions;
  if (in.fd() < 0 || out.fd() < 0 || err.fd() < 0 || !in.fill(input) ||
      !actions.redirect(in.fd(), 0) || !actions.redirect(out.fd(), 1) ||
      !actions.redirect(err.fd(), 2)) {
    run.errors = "cannot prepare to run " + program + ": " + std::strerror(errno);
    return run;
  }
  std::vector<std::string> argument_texts = {program};
  argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment_texts = environment;
  const std::vector<char*> argv = pointers_to(argument_texts);
  const std::vector<char*> envp = pointers_to(environment_texts);

  pid_t child = 0;
  // posix_spawnp returns the error number instead of setting errno. It searches the caller's PATH,
  // not the one in the environment passed to the child.
  const int failure =
      posix_spawnp(&child, program.c_str(), actions.get(), nullptr, argv.data(), envp.data());
  if (failure != 0) {
    run.errors = "cannot run " + program + ": " + std::strerror(failure);
    return run;
  }
  run.started = true;
  // The wait has to come before the files are read, or the output could be cut short.
  run.status = wait_for(child).value_or(-1);
  run.output = out.contents();
  run.errors = err.contents();
  return run;
}

}  // namespace test_support
