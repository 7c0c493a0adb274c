#pragma once

#include <cstdint>

#include "installer/pc_hardware.h"
#include "installer/receive_ring.h"
#include "installer/serial_ports.h"

namespace install {

// The serial ports of a PC, programmed at register level: the 8250 of the row's base address,
// the row's interrupt vector and its mask bit in the 8259.
class uart_ports final : public serial_ports {
 public:
  explicit uart_ports(pc_hardware& machine);
  uart_ports(const uart_ports&) = delete;
  uart_ports& operator=(const uart_ports&) = delete;

  bool open_port(int index) override;
  void close_port() override;
  std::uint16_t take_byte() override { return ring_.take_byte(); }
  void pause() override { machine_.pause(); }

  const receive_ring& ring() const { return ring_; }

 private:
  // Entered through the hooked vector, with interrupts disabled.
  void receive_interrupt();
  void program_line_settings();
  void hook_interrupt();
  void end_of_interrupt();

  pc_hardware& machine_;
  far_pointer receive_interrupt_address_;
  receive_ring ring_;
  // The probe: only one port is hooked at a time.
  int index_ = 0;
  std::uint16_t base_ = 0;
  far_pointer saved_vector_;
  std::uint8_t saved_mask_ = 0;
};

}  // namespace install
