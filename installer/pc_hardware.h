#pragma once

#include <cstdint>
#include <functional>

namespace install {

// An entry of the interrupt vector table.
struct far_pointer {
  std::uint16_t offset = 0;
  std::uint16_t segment = 0;
  friend bool operator==(const far_pointer&, const far_pointer&) = default;
};

// The parts of the IBM PC that the port search programs directly: the I/O port space (8250
// UARTs, the 8259 interrupt controller), the interrupt vector table and the processor's
// interrupt flag.
class pc_hardware {
 public:
  virtual ~pc_hardware() = default;

  virtual std::uint8_t read_port(std::uint16_t port) = 0;
  virtual void write_port(std::uint16_t port, std::uint8_t value) = 0;
  virtual far_pointer read_vector(std::uint8_t number) = 0;
  virtual void write_vector(std::uint8_t number, far_pointer address) = 0;
  virtual void disable_interrupts() = 0;
  virtual void enable_interrupts() = 0;
  // Where a routine of the program lies, to be put into a vector: the processor calls the
  // routine whenever it takes an interrupt through a vector that holds this address. The
  // routine runs with interrupts disabled and reaches the program's data through what it holds.
  virtual far_pointer routine_address(std::function<void()> routine) = 0;
  // The time that one poll of memory takes passes; the poll itself does not touch the hardware.
  virtual void pause() {}
};

}  // namespace install
