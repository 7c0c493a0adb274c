/*
 * Checks what the console writes to its screen descriptor: control bytes must reach a
 * pseudo-terminal in caret form and a pipe unchanged. The keyboard is /dev/null, and neither test
 * reads from it.
 */
#include "installer/posix/console_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/pseudo_terminal.h"

namespace install {
namespace {

// A name from a damaged disk that would clear the screen, retitle the window and rub out what
// went before; NUL too.
const std::string hostile_name = std::string("\x1b[2J\x1b]2;owned\a\b\0.TXT", 20);
// Joined as std::string, so the NUL inside the name does not cut the message short.
const std::string message = "Unable to create " + hostile_name + " on drive B:\n";

class console_posix_test : public testing::Test {
 protected:
  ~console_posix_test() override { ::close(keyboard_); }
  int keyboard_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
};

TEST_F(console_posix_test, shows_control_bytes_escaped_on_a_terminal) {
  test_support::pseudo_terminal terminal;
  posix_console console(keyboard_, terminal.terminal(), nullptr);
  console.print(message);
  console.print_console(message);
  // ESC becomes ^[, BEL ^G, backspace ^H and NUL ^@, while the closing newline is expected as it
  // is.
  const std::string shown = "Unable to create ^[[2J^[]2;owned^G^H^@.TXT on drive B:\n";
  EXPECT_EQ(terminal.arrived(), shown + shown);
}

TEST_F(console_posix_test, hands_a_pipe_every_byte) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  {
    posix_console console(keyboard_, pipe_ends[1], nullptr);
    console.print(message);
  }
  ::close(pipe_ends[1]);
  std::string got;
  char buffer[256];
  // The write end is closed by now; otherwise the read after the last byte would block.
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    got.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_ends[0]);
  EXPECT_EQ(got, message);
}

}  // namespace
}  // namespace install
