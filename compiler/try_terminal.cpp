#include "compiler/try_terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "compiler/exit_status.h"
#include "compiler/menu_trial.h"
#include "compiler/terminal_input.h"
#include "compiler/trial_text.h"
#include "host/utf8_locale.h"
#include "image/decompiler.h"
#include "preview/screen_text.h"

namespace kvr {

namespace {

constexpr int status_lines = 2;
constexpr int needed_rows = screen_rows + status_lines;

// The PC's timer ticks 18.2 times a second.
constexpr std::chrono::microseconds tick_interval{54925};
// How long a lone ESC waits for the rest of a sequence before it is the Esc key.
constexpr int escape_wait_ms = 30;

// The alternate screen, no cursor, and every mouse report (motion with or
// without buttons) in SGR form; and the way back.
constexpr std::string_view enter_sequence = "\x1b[?1049h\x1b[?25l\x1b[?1003h\x1b[?1006h\x1b[2J";
constexpr std::string_view leave_sequence = "\x1b[?1006l\x1b[?1003l\x1b[0m\x1b[?25h\x1b[?1049l";

// Writes everything, or says it could not.
bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// While it lives, SIGINT, SIGTERM, SIGHUP and SIGWINCH are held and read
// from a descriptor, so that the run ends (or redraws) between two events,
// never in the middle of restoring the terminal.
class held_terminal_signals {
 public:
  held_terminal_signals() {
    sigemptyset(&held_);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) {
      sigaddset(&held_, signal_number);
    }
    ::sigprocmask(SIG_BLOCK, &held_, &previous_);
    descriptor_ = ::signalfd(-1, &held_, SFD_CLOEXEC | SFD_NONBLOCK);
  }
  held_terminal_signals(const held_terminal_signals&) = delete;
  held_terminal_signals& operator=(const held_terminal_signals&) = delete;
  ~held_terminal_signals() {
    if (descriptor_ >= 0) ::close(descriptor_);
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }

  bool ready() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }

  // The next signal that came, or 0.
  int take() const {
    signalfd_siginfo info{};
    if (::read(descriptor_, &info, sizeof info) != sizeof info) return 0;
    return static_cast<int>(info.ssi_signo);
  }

 private:
  sigset_t held_{};
  sigset_t previous_{};
  int descriptor_ = -1;
};

// The terminal in raw mode on the alternate screen with the mouse reported,
// for as long as it lives; then as it was, with what it sent meanwhile and
// nobody read (late mouse reports) dropped rather than left to the shell.
class terminal_mode {
 public:
  terminal_mode() {
    if (::tcgetattr(STDIN_FILENO, &original_) != 0) return;
    termios raw = original_;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) return;
    active_ = true;
    write_all(STDOUT_FILENO, enter_sequence);
  }
  terminal_mode(const terminal_mode&) = delete;
  terminal_mode& operator=(const terminal_mode&) = delete;
  ~terminal_mode() {
    if (!active_) return;
    write_all(STDOUT_FILENO, leave_sequence);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &original_);
  }

  bool active() const { return active_; }

 private:
  termios original_{};
  bool active_ = false;
};

std::string status_line(std::string_view label, std::string_view log, std::string_view right) {
  const std::size_t room = screen_columns - label.size() - right.size();
  std::string line = std::string(label) + line_tail(log, room);
  line.resize(screen_columns - right.size(), ' ');
  return line + std::string(right);
}

// One trial on the terminal: what the user did, what the driver made of it.
class terminal_trial {
 public:
  terminal_trial(const loaded_menus& menus, const mickey_scale& scale, bool colored)
      : menus_(menus),
        scale_(scale),
        look_(colored ? text_color::terminal : text_color::plain),
        charset_(utf8_locale() ? text_charset::utf8 : text_charset::ascii),
        trial_(menus.image_bytes, menus.image) {}

  // False when the user leaves.
  bool take(const terminal_event& event) {
    switch (event.what) {
      case terminal_event::kind::leave:
        return false;
      case terminal_event::kind::key:
        trial_.core().key_pressed(event.keystroke);
        append(keyboard_, keystrokes_as_written(std::span(&event.keystroke, 1)));
        break;
      case terminal_event::kind::mouse:
        if (pointer_known_) {
          const int dx = (event.column - column_) * scale_.per_column;
          const int dy = (event.row - row_) * scale_.per_row;
          if (dx != 0 || dy != 0) trial_.core().motion(dx, dy);
        }
        pointer_known_ = true;
        column_ = event.column;
        row_ = event.row;
        if (event.buttons != held_) {
          held_ = event.buttons;
          trial_.core().buttons(held_);
        }
        break;
    }
    collect();
    return true;
  }

  void tick() {
    trial_.core().tick();
    collect();
  }

  // The screen and the status lines, in place over what was there, and a
  // bell for each beep since the last frame.
  std::string frame() {
    std::string text;
    const std::string screen = screen_text(trial_.shown(), look_, charset_);
    int row = 1;
    for (std::size_t at = 0; at < screen.size(); ++row) {
      const std::size_t end = screen.find('\n', at);
      text += "\x1b[" + std::to_string(row) + ";1H" + screen.substr(at, end - at);
      at = end + 1;
    }
    const std::string cursor =
        trial_.core().idle() ? "  the driver is idle"
                             : "  Cursor: " + cursor_name(menus_, trial_.core().cursor_in_force());
    text += "\x1b[0m\x1b[" + std::to_string(screen_rows + 1) + ";1H" +
            status_line("Menus typed: ", typed_, "") + "\x1b[K";
    text += "\x1b[" + std::to_string(screen_rows + 2) + ";1H" +
            status_line("Keyboard: ", keyboard_, cursor + "  q leaves") + "\x1b[K";
    for (; beeps_ > 0; --beeps_) text += '\a';
    return text;
  }

 private:
  static void append(std::string& log, const std::string& text) {
    if (!log.empty()) log += ' ';
    log += text;
    // What the status line can show, with room to spare.
    if (log.size() > 4 * screen_columns) log.erase(0, log.size() - 2 * screen_columns);
  }

  void collect() {
    const std::vector<std::uint16_t> typed = trial_.take_typed();
    if (!typed.empty()) append(typed_, keystrokes_as_written(typed));
    beeps_ += trial_.take_beeps();
  }

  const loaded_menus& menus_;
  mickey_scale scale_;
  text_color look_;
  text_charset charset_;
  menu_trial trial_;
  bool pointer_known_ = false;
  int column_ = 0;
  int row_ = 0;
  std::uint8_t held_ = 0;
  std::string typed_;     // what the menus typed
  std::string keyboard_;  // what the keyboard typed
  int beeps_ = 0;
};

// Terminals known to have no all-motion mouse reports: none named, a dumb
// one, the Linux and BSD consoles, the DEC terminals (vt100, vt220...).
bool reports_no_mouse(std::string_view term) {
  const bool dec = term.size() > 2 && term.starts_with("vt") &&
                   std::isdigit(static_cast<unsigned char>(term[2]));
  return term.empty() || term == "dumb" || term.starts_with("linux") || term.starts_with("cons") ||
         dec;
}

// Ends the process by `signal_number`, as it would have ended without the
// trial holding it back.
[[noreturn]] void end_by(int signal_number) {
  ::signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
  std::_Exit(128 + signal_number);
}

}  // namespace

std::optional<std::string> terminal_refusal() {
  constexpr std::string_view instead = "; give the events as a script instead: --events SCRIPT";
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    return "--try needs a terminal on standard input and output" + std::string(instead);
  }
  const char* term = std::getenv("TERM");
  const std::string_view name = term != nullptr ? term : "";
  if (reports_no_mouse(name)) {
    return "the terminal (TERM=" + std::string(name) +
           ") does not report the mouse as xterm does (modes 1003 and 1006)" + std::string(instead);
  }
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && size.ws_row != 0 &&
      (size.ws_col < screen_columns || size.ws_row < needed_rows)) {
    return "the terminal has " + std::to_string(size.ws_col) + " x " + std::to_string(size.ws_row) +
           " cells: --try needs " + std::to_string(screen_columns) + " x " +
           std::to_string(needed_rows) + " (the screen and two status lines)";
  }
  return std::nullopt;
}

int run_on_terminal(const loaded_menus& menus, const mickey_scale& scale, bool colored,
                    std::ostream& err) {
  terminal_trial trial(menus, scale, colored);
  err.flush();
  int ending_signal = 0;
  bool terminal_failed = false;
  {
    const held_terminal_signals signals;
    if (!signals.ready()) {
      err << "kvr: the terminal's signals cannot be watched\n";
      return exit_not_generated;
    }
    const terminal_mode mode;
    if (!mode.active()) {
      err << "kvr: the terminal cannot be put in raw mode\n";
      return exit_not_generated;
    }
    terminal_input input;
    std::vector<terminal_event> events;
    using clock = std::chrono::steady_clock;
    clock::time_point next_tick = clock::now() + tick_interval;
    std::string shown = trial.frame();
    bool running = write_all(STDOUT_FILENO, shown);
    terminal_failed = !running;
    while (running) {
      const auto until_tick =
          std::chrono::duration_cast<std::chrono::milliseconds>(next_tick - clock::now()).count();
      int timeout = static_cast<int>(std::max<decltype(until_tick)>(until_tick, 0));
      if (input.holding()) timeout = std::min(timeout, escape_wait_ms);
      pollfd watched[] = {{STDIN_FILENO, POLLIN, 0}, {signals.descriptor(), POLLIN, 0}};
      const int ready = ::poll(watched, 2, timeout);
      if (ready < 0 && errno != EINTR) break;
      bool redraw = false;
      if (ready > 0 && (watched[1].revents & POLLIN) != 0) {
        const int signal_number = signals.take();
        if (signal_number == SIGWINCH) {
          redraw = true;
          running = write_all(STDOUT_FILENO, "\x1b[2J");
        } else if (signal_number != 0) {
          ending_signal = signal_number;
          break;
        }
      }
      events.clear();
      if (ready > 0 && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        char bytes[4096];
        const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (count <= 0 && !(count < 0 && (errno == EINTR || errno == EAGAIN))) {
          terminal_failed = true;  // the terminal went away
          break;
        }
        if (count > 0) input.take({bytes, static_cast<std::size_t>(count)}, events);
      } else if (ready == 0 && input.holding()) {
        input.flush(events);
      }
      for (const terminal_event& event : events) running = running && trial.take(event);
      if (clock::now() >= next_tick) {
        next_tick += tick_interval;
        trial.tick();
      }
      // Only what changed is sent: the frame is written whole when it differs.
      std::string next = trial.frame();
      if (running && (redraw || next != shown)) {
        shown = std::move(next);
        if (!write_all(STDOUT_FILENO, shown)) {
          terminal_failed = true;
          running = false;
        }
      }
    }
  }
  // The terminal is as it was: now the signal may end the process.
  if (ending_signal != 0) end_by(ending_signal);
  if (terminal_failed) {
    err << "kvr: the terminal went away\n";
    return exit_not_generated;
  }
  return exit_generated;
}

}  // namespace kvr
