/*
 * Runs one serial device at a time: open_port programs the line and starts a reader thread, which
 * puts bytes into the ring that take_byte empties, until close_port stops it. The thread sleeps in
 * poll on the device and on a pipe; a byte in the pipe tells it to end.
 */
#include "installer/posix/serial_ports_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace install {

namespace {

constexpr auto poll_time = std::chrono::microseconds(20);

void close_if_open(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

posix_serial_ports::posix_serial_ports(serial_devices devices, saved_terminals* terminals)
    : devices_(std::move(devices)), terminals_(terminals) {}

posix_serial_ports::~posix_serial_ports() {
  if (device_ >= 0) close_port();
}

bool posix_serial_ports::open_port(int index) {
  // An index outside 0 to 2 throws here.
  const std::string& name = devices_.at(static_cast<std::size_t>(index));
  if (name.empty() || device_ >= 0) return false;
  device_ = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (device_ < 0) return false;
  // close_port also copes with a half-opened port: it skips a thread that never started and pipe
  // ends still at -1.
  if (!program_line_settings() || pipe2(wake_, O_CLOEXEC) != 0) {
    close_port();
    return false;
  }
  ring_.clear_count();
  reader_ = std::thread([this] { play_interrupts(); });
  return true;
}

// A byte that was waiting before is dropped, as a PC drops the one its UART holds.
bool posix_serial_ports::program_line_settings() {
  if (tcgetattr(device_, &saved_) != 0) return false;
  // Remembered before anything changes, so that a signal from here on finds the settings to
  // restore.
  if (terminals_) terminals_->remember(device_, saved_);
  termios mouse = saved_;
  cfmakeraw(&mouse);
  mouse.c_cflag &= static_cast<tcflag_t>(~(CSIZE | PARENB | CSTOPB));
  mouse.c_cflag |= CS8 | CREAD | CLOCAL;
  mouse.c_cc[VMIN] = 0;
  mouse.c_cc[VTIME] = 0;
  cfsetispeed(&mouse, B1200);
  cfsetospeed(&mouse, B1200);
  if (tcsetattr(device_, TCSANOW, &mouse) != 0) return false;
  // The mouse draws its power from DTR and RTS; a pseudo-terminal has neither and refuses this.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(device_, TIOCMBIS, &lines);
  tcflush(device_, TCIFLUSH);
  return true;
}

void posix_serial_ports::close_port() {
  if (reader_.joinable()) {
    const char stop = 0;
    // An interrupted write is tried again, since without the byte the join below could wait
    // forever.
    while (::write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    reader_.join();
  }
  close_if_open(wake_[0]);
  close_if_open(wake_[1]);
  if (device_ < 0) return;
  // The settings go back while the descriptor is still open, and the entry goes before its number
  // can be reused.
  tcsetattr(device_, TCSANOW, &saved_);
  if (terminals_) terminals_->forget(device_);
  close_if_open(device_);
}

void posix_serial_ports::play_interrupts() {
  pollfd watched[2] = {{wake_[0], POLLIN, 0}, {device_, POLLIN, 0}};
  for (;;) {
    // A device that hung up is no longer watched; only the wake-up remains.
    const nfds_t count = watched[1].fd < 0 ? 1 : 2;
    if (poll(watched, count, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[0].revents != 0) return;
    unsigned char bytes[64];
    // The wake-up pipe is silent, so the device is what ended the poll, and reading 0 bytes means
    // a hang-up, not an idle line.
    const ssize_t received = ::read(device_, bytes, sizeof bytes);
    if (received > 0) {
      for (ssize_t i = 0; i < received; ++i) ring_.receive(bytes[i]);
    } else if (received == 0 || (errno != EAGAIN && errno != EINTR)) {
      // poll would report a dead device again at once, and the loop would spin.
      watched[1].fd = -1;
    }
  }
}

void posix_serial_ports::pause() { std::this_thread::sleep_for(poll_time); }

}  // namespace install
