// Test support: run_on_terminal PROGRAM [ARGUMENT...] runs the program with
// its standard output and standard error on a new pseudo-terminal, and copies
// every byte it wrote there to this program's standard output. The terminal
// is raw, so the bytes arrive as written (no CR added before LF). Standard
// input stays as given. The exit status is the program's, or 128 + N when
// signal N ended it.

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

bool copy_available(int from) {
  char buffer[4096];
  const ssize_t n = ::read(from, buffer, sizeof buffer);
  if (n <= 0) return false;
  return std::fwrite(buffer, 1, static_cast<std::size_t>(n), stdout) == static_cast<std::size_t>(n);
}

int status_of(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("Usage: run_on_terminal PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  int controller = -1;
  int terminal = -1;
  termios raw{};
  ::cfmakeraw(&raw);
  if (::openpty(&controller, &terminal, nullptr, &raw, nullptr) != 0) {
    std::perror("run_on_terminal: openpty");
    return 2;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("run_on_terminal: fork");
    return 2;
  }
  if (child == 0) {
    ::dup2(terminal, STDOUT_FILENO);
    ::dup2(terminal, STDERR_FILENO);
    ::close(terminal);
    ::close(controller);
    ::execvp(argv[1], argv + 1);
    std::perror("run_on_terminal: exec");
    _exit(127);
  }
  // This side keeps the terminal open, so what the program wrote stays
  // readable after it ended; it is read as it comes, so the program never
  // waits for room.
  int wait_status = 0;
  for (;;) {
    pollfd ready{controller, POLLIN, 0};
    if (::poll(&ready, 1, 50) > 0) copy_available(controller);
    const pid_t ended = ::waitpid(child, &wait_status, WNOHANG);
    if (ended == child) break;
    if (ended < 0 && errno != EINTR) return 2;
  }
  for (pollfd ready{controller, POLLIN, 0}; ::poll(&ready, 1, 0) > 0;) {
    if (!copy_available(controller)) break;
  }
  std::fflush(stdout);
  return status_of(wait_status);
}
