#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "installer/pc_hardware.h"
#include "tests/support/uart_8250.h"

namespace install {

// An IBM PC as far as the port search sees it: serial cards whose 8250 drives an interrupt
// request line, the 8259 interrupt controller (edge-triggered requests, mask, in-service
// register, end of interrupt), the interrupt vector table and the interrupt flag. Time passes
// only in pause(): one tick per poll. It records every port access, vector change, change of the
// interrupt flag, byte on a line and interrupt taken.
class simulated_machine final : public pc_hardware {
 public:
  // No serial card; the mask lets only the timer, the keyboard and the diskette through; every
  // vector points at a handler of the machine's own, which masks and ends a stray interrupt.
  simulated_machine();
  simulated_machine(const simulated_machine&) = delete;
  simulated_machine& operator=(const simulated_machine&) = delete;

  // A serial card whose UART answers at base to base + 7 and drives the request line irq.
  uart_8250& attach_uart(std::uint16_t base, int irq);
  // The UART at that base; null when no card answers there.
  const uart_8250* uart(std::uint16_t base) const;

  // The bytes arrive on the line of the UART at base now, one after the other.
  void send(std::uint16_t base, std::string_view bytes);
  // From tick `from` on, a byte every `every` ticks: the mouse on that card is being moved.
  void move_mouse(std::uint16_t base, std::uint64_t from, std::uint64_t every);
  std::uint64_t now() const { return now_; }

  std::uint8_t interrupt_mask() const { return mask_; }
  std::uint8_t in_service() const { return in_service_; }
  bool interrupts_enabled() const { return interrupt_flag_; }
  // Lines such as "in 3FA -> 01", "out 3FB 80", "cli", "vector 0C 1000:0200", "line 2F8 40",
  // "interrupt 0C".
  const std::vector<std::string>& journal() const { return journal_; }
  void clear_journal() { journal_.clear(); }

  std::uint8_t read_port(std::uint16_t port) override;
  void write_port(std::uint16_t port, std::uint8_t value) override;
  far_pointer read_vector(std::uint8_t number) override { return vectors_[number]; }
  void write_vector(std::uint8_t number, far_pointer address) override;
  void disable_interrupts() override;
  void enable_interrupts() override;
  far_pointer routine_address(std::function<void()> routine) override;
  void pause() override;

 private:
  struct serial_card {
    std::uint16_t base;
    int irq;
    std::unique_ptr<uart_8250> chip;
  };
  struct moving_mouse {
    std::uint16_t base;
    std::uint64_t next;
    std::uint64_t every;
  };

  serial_card* card_at(std::uint16_t port);
  void write_controller_command(std::uint8_t value);
  void arrive(std::uint16_t base, std::uint8_t byte);
  // Latches rising request lines and withdraws requests whose line fell before they were taken.
  void update_requests();
  // Takes every request that the flag, the mask and the in-service register let through.
  void deliver();
  int next_request() const;
  void take_interrupt(int irq);
  void note(std::string entry) { journal_.push_back(std::move(entry)); }

  std::vector<serial_card> cards_;
  std::vector<moving_mouse> mice_;
  std::vector<std::function<void()>> routines_;
  std::array<far_pointer, 256> vectors_{};
  std::uint8_t mask_ = 0xBC;
  std::uint8_t requests_ = 0;
  std::uint8_t in_service_ = 0;
  std::uint8_t line_levels_ = 0;
  bool read_in_service_ = false;
  bool interrupt_flag_ = true;
  std::uint64_t now_ = 0;
  std::vector<std::string> journal_;
};

}  // namespace install
