/*
 * Listens on one serial port at a time by taking over its interrupt. open_port checks for a UART,
 * sets the line and hooks the vector; from then on receive_interrupt puts arriving bytes into
 * ring_, where the polling side takes them. close_port puts the saved mask and vector back. It
 * must follow each successful open_port before the next one, because there is room for one saved
 * vector and mask only.
 */
#include "installer/uart_ports.h"

#include "installer/interrupt_controller.h"
#include "installer/port_table.h"
#include "installer/uart_registers.h"

namespace install {

namespace {

using interrupt_controller::command_port;
using interrupt_controller::mask_port;

constexpr std::uint8_t divisor_latch_access = 0x80;
// The PC's UART clock gives 115200 baud at divisor 1, and 115200 / 96 = 1200.
constexpr std::uint16_t divisor_1200_baud = 96;
constexpr std::uint8_t eight_bits_no_parity_one_stop = 0x03;
// On a PC, OUT2 connects the UART's interrupt output to the interrupt controller; without it no
// byte would raise an interrupt.
constexpr std::uint8_t dtr_rts_out2 = 0x0B;
constexpr std::uint8_t received_data_and_line_status = 0x05;
constexpr std::uint8_t data_ready = 0x01;

namespace identification {
constexpr std::uint8_t no_uart_bits = 0xF8;
constexpr std::uint8_t received_data = 0x04;
constexpr std::uint8_t line_status = 0x06;
}  // namespace identification

}  // namespace

uart_ports::uart_ports(pc_hardware& machine)
    : machine_(machine),
      receive_interrupt_address_(machine.routine_address([this] { receive_interrupt(); })) {}

bool uart_ports::open_port(int index) {
  index_ = index;
  base_ = port_table.at(static_cast<std::size_t>(index)).uart_base;
  // An 8250 keeps the upper five bits of its identification at 0; an empty socket reads FFh.
  if (machine_.read_port(base_ + uart_register::interrupt_id) & identification::no_uart_bits) {
    return false;
  }
  program_line_settings();
  // Reading the data register empties it, so an old byte cannot raise an interrupt as soon as the
  // port is hooked.
  if (machine_.read_port(base_ + uart_register::line_status) & data_ready) {
    machine_.read_port(base_ + uart_register::data);
  }
  machine_.disable_interrupts();
  hook_interrupt();
  machine_.enable_interrupts();
  return true;
}

// While the divisor latch is open, offsets 0 and 1 hold the divisor, here 60h and 00h. Closing it
// makes offset 1 the interrupt enable register again, which is then cleared until the vector is in
// place.
void uart_ports::program_line_settings() {
  machine_.write_port(base_ + uart_register::line_control, divisor_latch_access);
  machine_.write_port(base_ + uart_register::data, divisor_1200_baud & 0xFF);
  machine_.write_port(base_ + uart_register::interrupt_enable, divisor_1200_baud >> 8);
  machine_.write_port(base_ + uart_register::line_control, eight_bits_no_parity_one_stop);
  machine_.write_port(base_ + uart_register::interrupt_enable, 0x00);
}

// Runs with interrupts disabled, so that no interrupt finds a half-written vector or mask.
void uart_ports::hook_interrupt() {
  const port_entry& row = port_table.at(static_cast<std::size_t>(index_));
  saved_vector_ = machine_.read_vector(row.interrupt_vector);
  machine_.write_vector(row.interrupt_vector, receive_interrupt_address_);
  ring_.clear_count();
  machine_.write_port(base_ + uart_register::modem_control, dtr_rts_out2);
  machine_.write_port(base_ + uart_register::interrupt_enable, received_data_and_line_status);
  saved_mask_ = machine_.read_port(mask_port);
  // Clears only this port's bit: with a mask of BCh and a mask bit of 10h, ACh is written.
  machine_.write_port(mask_port, saved_mask_ & static_cast<std::uint8_t>(~row.mask_bit));
}

void uart_ports::close_port() {
  machine_.disable_interrupts();
  // The line is masked again before the old vector returns, all with interrupts disabled.
  machine_.write_port(mask_port, saved_mask_);
  machine_.write_vector(port_table.at(static_cast<std::size_t>(index_)).interrupt_vector,
                        saved_vector_);
  machine_.enable_interrupts();
}

void uart_ports::end_of_interrupt() {
  machine_.write_port(command_port, interrupt_controller::end_of_interrupt);
}

void uart_ports::receive_interrupt() {
  const std::uint8_t id = machine_.read_port(base_ + uart_register::interrupt_id);
  if (id == identification::received_data) {
    const std::uint8_t byte = machine_.read_port(base_ + uart_register::data);
    // Once the interrupt is ended, the controller may deliver the next one. Interrupts stay off
    // until the byte is in the ring, or a nested run could store a later byte first.
    machine_.disable_interrupts();
    end_of_interrupt();
    ring_.receive(byte);
    machine_.enable_interrupts();
    return;
  }
  if (id == identification::line_status) {
    // Reading the line status is what clears this interrupt in the UART; the value itself is not
    // needed.
    machine_.read_port(base_ + uart_register::line_status);
  }
  end_of_interrupt();
}

}  // namespace install
