#pragma once

// Test support: a raw pseudo-terminal of the test's own. What is written to
// its terminal side can be read, byte for byte, from its controller side.

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace test_support {

class pseudo_terminal {
 public:
  pseudo_terminal() {
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&controller_, &terminal_, nullptr, &raw, nullptr) != 0) std::abort();
  }
  ~pseudo_terminal() {
    ::close(controller_);
    ::close(terminal_);
  }
  pseudo_terminal(const pseudo_terminal&) = delete;
  pseudo_terminal& operator=(const pseudo_terminal&) = delete;

  // The side a program writes to, as it would to its terminal.
  int terminal() const { return terminal_; }

  // What was written to the terminal side: everything that arrives until
  // it has been quiet for a moment (the system hands bytes across later).
  std::string arrived() const {
    std::string bytes;
    char buffer[4096];
    for (;;) {
      pollfd ready{controller_, POLLIN, 0};
      if (::poll(&ready, 1, 200) <= 0) return bytes;
      const ssize_t n = ::read(controller_, buffer, sizeof buffer);
      if (n <= 0) return bytes;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int controller_ = -1;
  int terminal_ = -1;
};

}  // namespace test_support
