/*
 * Plays a scripted mouse over a loopback TCP connection. The constructor opens the listener and
 * starts a thread in `run`, which accepts one client, waits for its ready byte and sends each
 * step's packet after its pause. The atomic flags carry progress out to callers and the stop
 * request in, so the destructor can end the thread at every waiting loop.
 */
#include "tests/driver_dos/serial_mouse.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace kvr::driver_test {

// Each movement is split: its top two bits go in the first byte, its low six in a later one. With
// left held, dx -1 (0xFF) and dy -3 (0xFD) give 0x6F, 0x3F, 0x3D.
std::vector<std::uint8_t> packet_bytes(const mouse_step& step) {
  const auto x = static_cast<std::uint8_t>(step.dx);
  const auto y = static_cast<std::uint8_t>(step.dy);
  return {static_cast<std::uint8_t>(0x40 | (step.left ? 0x20 : 0) | (step.right ? 0x10 : 0) |
                                    ((y >> 4) & 0x0C) | (x >> 6)),
          static_cast<std::uint8_t>(x & 0x3F), static_cast<std::uint8_t>(y & 0x3F)};
}

serial_mouse::serial_mouse(std::vector<mouse_step> script) : script_(std::move(script)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The zeroed port makes the system pick a free one, which getsockname then reads back.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener_, 1) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  player_ = std::thread([this] { run(); });
}

serial_mouse::~serial_mouse() {
  // The stop flag must precede the join, or the thread would never leave its final wait; the
  // listener closes last because the thread polls it.
  stop_ = true;
  if (player_.joinable()) player_.join();
  if (listener_ >= 0) close(listener_);
}

std::string serial_mouse::com1_section() const {
  return "[serial]\nserial1=nullmodem server:127.0.0.1 port:" + std::to_string(port_) +
         " transparent:1\nserial2=dummy\n";
}

void serial_mouse::run() {
  pollfd waiting{listener_, POLLIN, 0};
  while (!stop_ && poll(&waiting, 1, 100) <= 0) {
  }
  if (stop_) return;
  const int connection = accept(listener_, nullptr, nullptr);
  if (connection < 0) return;
  connected_ = true;
  // The DOS side says it is ready with a byte of its own.
  pollfd reading{connection, POLLIN, 0};
  while (!stop_ && !ready_) {
    if (poll(&reading, 1, 100) > 0) {
      char byte = 0;
      // Zero means the client closed the connection; `ready_` then stays false and no packet is
      // sent.
      if (recv(connection, &byte, 1, 0) <= 0) break;
      ready_ = byte == 'R';
    }
  }
  for (const mouse_step& step : script_) {
    if (stop_ || !ready_) break;
    std::this_thread::sleep_for(step.pause);
    const std::vector<std::uint8_t> bytes = packet_bytes(step);
    // MSG_NOSIGNAL turns a vanished client into a failed send instead of a SIGPIPE that would kill
    // the test process.
    if (send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(bytes.size())) {
      break;
    }
  }
  while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  close(connection);
}

}  // namespace kvr::driver_test
