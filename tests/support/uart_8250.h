#pragma once

#include <cstdint>
#include <vector>

#include "installer/uart_registers.h"

namespace install {

// An 8250 UART at register level. It knows nothing of what is on the other end of its line or of
// the interrupt line it drives: bytes arrive through receive(), and interrupt_output() tells
// whether the chip asks for an interrupt (the PC lets it through only while OUT2 is on).
// Modelled: the divisor latch, line control, modem control, interrupt enable, the interrupt
// identification of received data, line status and an empty transmitter, the line status
// register with data ready and overrun, the one-byte receive buffer. Modem status inputs are
// not wired and read as 0.
class uart_8250 {
 public:
  std::uint8_t read(std::uint16_t offset);
  void write(std::uint16_t offset, std::uint8_t value);
  // A byte arrives on the line; an unread byte before it is overrun.
  void receive(std::uint8_t byte);
  bool interrupt_output() const;

  // The registers as they stand, for tests and journals; reading them changes nothing.
  std::uint16_t divisor() const { return divisor_; }
  std::uint8_t line_control() const { return line_control_; }
  std::uint8_t modem_control() const { return modem_control_; }
  std::uint8_t interrupt_enable() const { return interrupt_enable_; }
  std::uint8_t line_status() const { return line_status_; }
  std::uint8_t interrupt_id() const;
  // Bytes written to the transmitter.
  const std::vector<std::uint8_t>& sent() const { return sent_; }

 private:
  bool latch_selected() const { return (line_control_ & 0x80) != 0; }
  std::uint8_t read_data();
  void write_data(std::uint8_t value);

  std::uint16_t divisor_ = 0;
  std::uint8_t line_control_ = 0;
  std::uint8_t modem_control_ = 0;
  std::uint8_t interrupt_enable_ = 0;
  std::uint8_t line_status_ = 0x60;  // transmitter empty
  std::uint8_t receive_buffer_ = 0;
  std::uint8_t scratch_ = 0;
  bool transmitter_interrupt_ = false;
  std::vector<std::uint8_t> sent_;
};

}  // namespace install
