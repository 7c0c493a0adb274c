/*
 * Drives the simulated PC through its ports and checks what a program would see: port values, the
 * journal, the interrupt mask and the in-service bits. A byte sent to a card raises its line, and
 * the controller takes the request only when the mask, the priority and the processor's interrupt
 * flag all allow it. Routines installed in the vector table are lambdas that record each call.
 * Reading the data port lowers the line, and writing 20h to port 20h ends the interrupt.
 */
#include "tests/support/machine_simulated.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace install {
namespace {

using ::testing::ElementsAre;

// A serial card whose chip asks for an interrupt as soon as a byte arrives.
uart_8250& interrupting_card(simulated_machine& machine, std::uint16_t base, int irq) {
  uart_8250& uart = machine.attach_uart(base, irq);
  // On a PC the chip's interrupt reaches the controller only with OUT2 set, bit 3 of 0x0B. The
  // 0x01 below enables just the received-data interrupt.
  machine.write_port(base + uart_register::modem_control, 0x0B);
  machine.write_port(base + uart_register::interrupt_enable, 0x01);
  return uart;
}

TEST(simulated_machine, ports_without_a_device_read_ffh_and_the_controller_reads_its_mask) {
  simulated_machine machine;
  machine.attach_uart(0x2F8, 3);

  EXPECT_EQ(machine.read_port(0x3FA), 0xFF);
  EXPECT_EQ(machine.read_port(0x2FA), 0x01);
  // A set bit masks a line: 0xBC leaves IRQ 0, 1 and 6 open, and 0xA4 opens 3 and 4 as well.
  EXPECT_EQ(machine.read_port(0x21), 0xBC);
  machine.write_port(0x21, 0xA4);
  EXPECT_EQ(machine.interrupt_mask(), 0xA4);
  EXPECT_THAT(machine.journal(),
              ElementsAre("in 3FA -> FF", "in 2FA -> 01", "in 021 -> BC", "out 021 A4"));
}

TEST(simulated_machine, takes_an_interrupt_through_its_vector_with_interrupts_disabled) {
  simulated_machine machine;
  interrupting_card(machine, 0x3F8, 4);
  std::vector<bool> flag_in_routine;
  const far_pointer routine = machine.routine_address([&] {
    flag_in_routine.push_back(machine.interrupts_enabled());
    // Both accesses are needed for a second interrupt: the read lowers the line so that the next
    // byte can raise it, and the write clears the in-service bit.
    machine.read_port(0x3F8);
    machine.write_port(0x20, 0x20);
  });
  machine.write_vector(0x0C, routine);

  machine.send(0x3F8, "a");
  EXPECT_TRUE(flag_in_routine.empty()) << "IRQ 4 is masked";

  // 0xAC is 0xBC with bit 4 cleared, so only IRQ 4 is opened.
  machine.write_port(0x21, 0xAC);
  EXPECT_EQ(flag_in_routine.size(), 1u) << "the request stayed latched until unmasked";
  machine.send(0x3F8, "b");
  EXPECT_THAT(flag_in_routine, ElementsAre(false, false));
  EXPECT_EQ(machine.in_service(), 0);
  EXPECT_TRUE(machine.interrupts_enabled());

  machine.disable_interrupts();
  machine.send(0x3F8, "c");
  EXPECT_EQ(flag_in_routine.size(), 2u);
  machine.enable_interrupts();
  EXPECT_EQ(flag_in_routine.size(), 3u) << "taken as soon as interrupts are enabled";
}

// The controller is edge-triggered: a line that stays high asks once; a line in service holds
// back itself and the lines of lower priority until the end of the interrupt.
TEST(simulated_machine, asks_once_per_rising_line_and_by_priority) {
  simulated_machine machine;
  interrupting_card(machine, 0x3F8, 4);
  interrupting_card(machine, 0x2F8, 3);
  std::vector<std::string> taken;
  bool end_interrupts = false;
  const auto routine_for = [&](std::string name) {
    return machine.routine_address([&, name] {
      taken.push_back(name);
      // The flag is captured by reference, so the test can switch both routines to ending their
      // interrupts halfway through.
      if (end_interrupts) machine.write_port(0x20, 0x20);
    });
  };
  machine.write_vector(0x0C, routine_for("IRQ4"));
  machine.write_vector(0x0B, routine_for("IRQ3"));
  machine.write_port(0x21, 0xA4);

  machine.send(0x3F8, "a");  // never read, never ended
  machine.send(0x3F8, "b");
  EXPECT_THAT(taken, ElementsAre("IRQ4")) << "the line never fell";
  EXPECT_EQ(machine.in_service(), 0x10);
  machine.send(0x2F8, "c");
  EXPECT_THAT(taken, ElementsAre("IRQ4", "IRQ3")) << "IRQ 3 outranks the one in service";

  machine.write_port(0x20, 0x20);  // ends IRQ 3, the highest in service
  EXPECT_EQ(machine.in_service(), 0x10);
  machine.write_port(0x20, 0x20);
  EXPECT_EQ(machine.in_service(), 0x00);
  end_interrupts = true;
  machine.read_port(0x3F8);  // the line falls ...
  machine.send(0x3F8, "d");  // ... and rises again
  EXPECT_THAT(taken, ElementsAre("IRQ4", "IRQ3", "IRQ4"));
}

TEST(simulated_machine, its_own_handler_masks_and_ends_a_stray_interrupt) {
  simulated_machine machine;
  interrupting_card(machine, 0x2F8, 3);
  machine.write_port(0x21, 0xB4);

  machine.send(0x2F8, "a");

  // The handler sets bit 3 for IRQ 3: 0xB4 becomes 0xBC. Its own work adds nothing to the journal
  // after the interrupt's entry.
  EXPECT_EQ(machine.interrupt_mask(), 0xBC);
  EXPECT_EQ(machine.in_service(), 0);
  EXPECT_EQ(machine.journal().back(), "interrupt 0B");
}

TEST(simulated_machine, a_moving_mouse_sends_a_byte_every_few_ticks) {
  simulated_machine machine;
  const uart_8250& uart = machine.attach_uart(0x2F8, 3);
  machine.move_mouse(0x2F8, 3, 4);

  // The first byte is due at tick 3 and the next four ticks later, at 7. Nobody reads the first,
  // so the second sets the overrun bit, 0x02.
  for (int tick = 0; tick < 2; ++tick) machine.pause();
  EXPECT_EQ(uart.line_status() & 0x01, 0);
  machine.pause();
  EXPECT_EQ(uart.line_status() & 0x01, 1) << "tick 3";
  for (int tick = 0; tick < 4; ++tick) machine.pause();
  EXPECT_EQ(machine.now(), 7u);
  EXPECT_EQ(uart.line_status() & 0x02, 0x02) << "tick 7 overran the byte of tick 3";
}

}  // namespace
}  // namespace install
