/*
 * Answers register reads and writes from a few state fields, with no clock or delay. The top bit
 * of line control decides whether the data and interrupt enable registers reach the divisor latch
 * instead. Arriving bytes and transmitter writes leave conditions pending, interrupt_id() ranks
 * the enabled ones, and register reads clear them: data for a received byte, line status for
 * errors, identification for the transmitter.
 */
#include "tests/support/uart_8250.h"

namespace install {

namespace {

namespace enable {
constexpr std::uint8_t received_data = 0x01;
constexpr std::uint8_t transmitter_empty = 0x02;
constexpr std::uint8_t line_status = 0x04;
}  // namespace enable

namespace status {
constexpr std::uint8_t data_ready = 0x01;
constexpr std::uint8_t overrun = 0x02;
constexpr std::uint8_t errors = 0x1E;  // overrun, parity, framing, break
}  // namespace status

constexpr std::uint8_t out2 = 0x08;

}  // namespace

// Highest priority first: line status, received data, transmitter empty; 01h when none.
std::uint8_t uart_8250::interrupt_id() const {
  // A lower cause is hidden, not lost: with 05h enabled, status 63h gives 06h, then 04h once the
  // overrun is cleared.
  if ((interrupt_enable_ & enable::line_status) && (line_status_ & status::errors)) return 0x06;
  if ((interrupt_enable_ & enable::received_data) && (line_status_ & status::data_ready)) {
    return 0x04;
  }
  if ((interrupt_enable_ & enable::transmitter_empty) && transmitter_interrupt_) return 0x02;
  return 0x01;
}

bool uart_8250::interrupt_output() const {
  // OUT2 gates this output alone; the identification register still names the cause while it is
  // off.
  return (modem_control_ & out2) != 0 && interrupt_id() != 0x01;
}

std::uint8_t uart_8250::read_data() {
  if (latch_selected()) return static_cast<std::uint8_t>(divisor_ & 0xFF);
  // The buffer keeps its byte, so another read returns it again, without data ready.
  line_status_ &= static_cast<std::uint8_t>(~status::data_ready);
  return receive_buffer_;
}

void uart_8250::write_data(std::uint8_t value) {
  if (latch_selected()) {
    divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
    return;
  }
  // The byte leaves at once: the transmitter is empty again and says so.
  sent_.push_back(value);
  // Set even while this interrupt is disabled, since interrupt_id() checks the enable bit.
  transmitter_interrupt_ = true;
}

std::uint8_t uart_8250::read(std::uint16_t offset) {
  switch (offset) {
    case uart_register::data:
      return read_data();
    case uart_register::interrupt_enable:
      return latch_selected() ? static_cast<std::uint8_t>(divisor_ >> 8) : interrupt_enable_;
    case uart_register::interrupt_id: {
      const std::uint8_t id = interrupt_id();
      // The request is dropped only when this read reports it; behind a higher cause it stays
      // pending.
      if (id == 0x02) transmitter_interrupt_ = false;
      return id;
    }
    case uart_register::line_control:
      return line_control_;
    case uart_register::modem_control:
      return modem_control_;
    case uart_register::line_status: {
      const std::uint8_t value = line_status_;
      // Data ready and the transmitter bits survive: 63h is returned once, then 61h.
      line_status_ &= static_cast<std::uint8_t>(~status::errors);
      return value;
    }
    case uart_register::scratch:
      return scratch_;
    default:
      return 0;
  }
}

void uart_8250::write(std::uint16_t offset, std::uint8_t value) {
  switch (offset) {
    case uart_register::data:
      write_data(value);
      return;
    case uart_register::interrupt_enable:
      if (latch_selected()) {
        divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | value << 8);
        return;
      }
      // Enabling the transmitter interrupt with the transmitter empty asks for it at once.
      if ((value & ~interrupt_enable_ & enable::transmitter_empty) != 0) {
        transmitter_interrupt_ = true;
      }
      interrupt_enable_ = value & 0x0F;
      return;
    case uart_register::line_control:
      line_control_ = value;
      return;
    case uart_register::modem_control:
      modem_control_ = value & 0x1F;
      return;
    case uart_register::scratch:
      scratch_ = value;
      return;
    default:
      return;  // the identification and status registers take no writes
  }
}

void uart_8250::receive(std::uint8_t byte) {
  // This test must come before data ready is set, or the first byte would count as an overrun.
  if (line_status_ & status::data_ready) line_status_ |= status::overrun;
  receive_buffer_ = byte;
  line_status_ |= status::data_ready;
}

}  // namespace install
