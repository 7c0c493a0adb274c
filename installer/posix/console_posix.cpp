#include "installer/posix/console_posix.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "host/whole_files.h"

namespace install {

namespace {

// Keeps the terminal in single-key mode, without echo and with Ctrl-C as a key, for its lifetime.
class single_key_mode {
 public:
  single_key_mode(int fd, saved_terminals* terminals)
      : fd_(fd), terminals_(terminals), active_(tcgetattr(fd, &saved_) == 0) {
    if (!active_) return;
    if (terminals_) terminals_->remember(fd_, saved_);
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &raw);
  }
  ~single_key_mode() {
    if (!active_) return;
    tcsetattr(fd_, TCSANOW, &saved_);
    if (terminals_) terminals_->forget(fd_);
  }
  single_key_mode(const single_key_mode&) = delete;
  single_key_mode& operator=(const single_key_mode&) = delete;

 private:
  int fd_;
  saved_terminals* terminals_;
  termios saved_{};
  bool active_;
};

}  // namespace

posix_console::posix_console(int input, int output, saved_terminals* terminals)
    : input_(input),
      output_(output),
      terminals_(terminals),
      input_is_terminal_(isatty(input) == 1) {
  if (kvr::is_terminal(output)) output_terminal_ = kvr::locale_charset();
}

void posix_console::show(std::string_view text) {
  if (output_terminal_) {
    kvr::write_all(output_, kvr::escaped_for_terminal(text, *output_terminal_));
  } else {
    kvr::write_all(output_, text);
  }
}

void posix_console::print(std::string_view text) { show(text); }

void posix_console::print_console(std::string_view text) { show(text); }

std::optional<int> posix_console::read_byte() {
  if (input_ended_) return std::nullopt;
  unsigned char byte = 0;
  ssize_t count = 0;
  do {
    count = ::read(input_, &byte, 1);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) {
    input_ended_ = true;
    return std::nullopt;
  }
  return byte;
}

std::string posix_console::read_answer() {
  std::string typed;
  for (auto byte = read_byte(); byte && *byte != '\n'; byte = read_byte()) {
    if (*byte != '\r' && typed.size() < 79) typed += static_cast<char>(*byte);
  }
  // A terminal has echoed the answer and its Enter already.
  if (!input_is_terminal_) print_console(typed + "\n");
  return typed;
}

bool posix_console::key_waiting() {
  if (input_ended_) return false;
  pollfd waiting{input_, POLLIN, 0};
  return poll(&waiting, 1, 0) > 0 && (waiting.revents & (POLLIN | POLLHUP)) != 0;
}

// A script (input that is no terminal) gives one line for each question and for each key: the
// key is the line's first character, Enter for an empty line or the end of the script.
int posix_console::read_key() {
  std::optional<int> byte;
  if (input_is_terminal_) {
    const single_key_mode mode(input_, terminals_);
    byte = read_byte();
  } else {
    byte = read_byte();
    for (auto rest = byte; rest && *rest != '\n'; rest = read_byte()) {
    }
    if (byte == '\n') byte = '\r';
  }
  return byte ? (*byte & 0x7F) : '\r';
}

// What a terminal holds was typed ahead; a script holds only answers, each for its question.
void posix_console::discard_typed_keys() {
  if (input_is_terminal_) tcflush(input_, TCIFLUSH);
}

}  // namespace install
