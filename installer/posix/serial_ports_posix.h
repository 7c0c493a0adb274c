#pragma once

#include <termios.h>

#include <array>
#include <string>
#include <thread>

#include "installer/posix/saved_terminals_posix.h"
#include "installer/receive_ring.h"
#include "installer/serial_ports.h"

namespace install {

// The rows of port_table mapped to serial devices of the host; an empty name maps a row to
// nothing.
using serial_devices = std::array<std::string, 3>;

inline const serial_devices default_serial_devices{"/dev/ttyS0", "/dev/ttyS1", ""};

// The serial ports of a POSIX host. Opening a row opens its device with the mouse's line
// settings (1200 baud, 8 data bits, no parity, 1 stop bit, DTR and RTS on); a row without a
// device, or whose device cannot be opened as a terminal, is a port where no UART answers. While
// a port is hooked, a reader thread plays the receive interrupt: each byte from the device goes
// into the ring. Closing the port puts the device's settings back.
class posix_serial_ports final : public serial_ports {
 public:
  // With terminals, the device's settings are also put back when a signal ends the program.
  explicit posix_serial_ports(serial_devices devices, saved_terminals* terminals = nullptr);
  ~posix_serial_ports() override;
  posix_serial_ports(const posix_serial_ports&) = delete;
  posix_serial_ports& operator=(const posix_serial_ports&) = delete;

  bool open_port(int index) override;
  void close_port() override;
  std::uint16_t take_byte() override { return ring_.take_byte(); }
  // About as long as a poll of memory takes on a PC, so that a window of polls gives the mouse
  // time to send.
  void pause() override;

 private:
  bool program_line_settings();
  void play_interrupts();

  serial_devices devices_;
  saved_terminals* terminals_;
  receive_ring ring_;
  int device_ = -1;
  termios saved_{};
  int wake_[2] = {-1, -1};  // written to stop the reader thread
  std::thread reader_;
};

}  // namespace install
