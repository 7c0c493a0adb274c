/*
 * Runs uart_ports against a simulated PC and checks it mainly through the machine's journal, which
 * lists port accesses, vector writes, interrupt switching and delivered interrupts in order.
 * Because whole journals are compared, a changed order of register accesses fails a test even when
 * the end state is the same.
 */
#include "installer/uart_ports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/machine_simulated.h"

namespace install {
namespace {

using ::testing::ElementsAre;

// Offset first, then segment: the journal writes the same address as F000:FF53.
constexpr far_pointer bios_handler{0xFF53, 0xF000};

TEST(uart_ports, open_port_programs_the_uart_and_hooks_its_vector_with_interrupts_disabled) {
  simulated_machine machine;
  // IRQ 4 arrives through vector 0Ch, as the PC's first controller maps IRQ 0 to vector 08h.
  const uart_8250& uart = machine.attach_uart(0x3F8, 4);
  uart_ports ports(machine);

  ASSERT_TRUE(ports.open_port(0));
  // Read while the port is still hooked, since close_port puts the old vector back. Reading a
  // vector leaves no line in the journal.
  const far_pointer hooked = machine.read_vector(0x0C);
  ports.close_port();

  EXPECT_THAT(machine.journal(),
              ElementsAre("in 3FA -> 01",         // a UART: the upper five bits are 0
                          "out 3FB 80",           // divisor latch access
                          "out 3F8 60",           // divisor 96: 1200 baud
                          "out 3F9 00",           //
                          "out 3FB 03",           // 8 data bits, no parity, 1 stop bit
                          "out 3F9 00",           // no interrupts yet
                          "in 3FD -> 60",         // nothing received
                          "cli",                  //
                          "vector 0C 1000:0200",  // receive_interrupt
                          "out 3FC 0B",           // DTR, RTS and OUT2
                          "out 3F9 05",           // received data and line status
                          "in 021 -> BC",         //
                          "out 021 AC",           // IRQ 4 let through
                          "sti",                  //
                          "cli",                  // close_port
                          "out 021 BC",           //
                          "vector 0C F000:FF53",  //
                          "sti"));
  EXPECT_EQ(hooked, (far_pointer{0x0200, 0x1000}));
  // The UART keeps the mouse's settings.
  EXPECT_EQ(uart.divisor(), 96);
  EXPECT_EQ(uart.line_control(), 0x03);
  EXPECT_EQ(uart.modem_control(), 0x0B);
  EXPECT_EQ(uart.interrupt_enable(), 0x05);
}

TEST(uart_ports, a_port_without_a_uart_is_only_asked_for_its_identification) {
  simulated_machine machine;
  uart_ports ports(machine);

  EXPECT_FALSE(ports.open_port(0));

  // FFh has its upper five bits set, so open_port stops after this one read; vector and mask keep
  // their starting values.
  EXPECT_THAT(machine.journal(), ElementsAre("in 3FA -> FF"));
  EXPECT_EQ(machine.read_vector(0x0C), bios_handler);
  EXPECT_EQ(machine.interrupt_mask(), 0xBC);
}

TEST(uart_ports, drop_the_byte_waiting_before_open_and_keep_the_first_20_after) {
  simulated_machine machine;
  machine.attach_uart(0x2F8, 3);
  uart_ports ports(machine);
  // Sent before the port is opened, so the byte sits in the UART and open_port has to read it
  // away.
  machine.send(0x2F8, "w");

  ASSERT_TRUE(ports.open_port(1));
  EXPECT_LT(ports.take_byte(), 256) << "the waiting byte does not count";
  // 25 letters for a ring of 20: a to t are kept and u to y are dropped, as nothing is taken in
  // between.
  machine.send(0x2F8, "abcdefghijklmnopqrstuvwxy");
  std::string taken;
  for (std::uint16_t value = ports.take_byte(); value >= 256; value = ports.take_byte()) {
    taken += static_cast<char>(value - 256);
  }
  ports.close_port();

  EXPECT_EQ(taken, "abcdefghijklmnopqrst");
  const auto& journal = machine.journal();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "interrupt 0B"), 25);
  // The five dropped bytes need their end of interrupt too; otherwise the controller would hold
  // back later interrupts of this line.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "out 020 20"), 25) << "each one ended";
  EXPECT_EQ(machine.in_service(), 0);
  EXPECT_EQ(machine.read_vector(0x0B), bios_handler);
  EXPECT_EQ(machine.interrupt_mask(), 0xBC);
}

TEST(uart_ports, a_line_status_interrupt_reads_the_status_and_ends_the_interrupt) {
  simulated_machine machine;
  machine.attach_uart(0x3F8, 4);
  uart_ports ports(machine);
  ASSERT_TRUE(ports.open_port(0));

  // Two bytes while interrupts are disabled: the second overruns the first.
  machine.disable_interrupts();
  // The interrupt stays pending while interrupts are disabled. The journal is cleared before they
  // are enabled, so it starts with sti and shows just this one delivery.
  machine.send(0x3F8, "ab");
  machine.clear_journal();
  machine.enable_interrupts();

  // Status 63h is the idle 60h plus data ready (01h) and overrun (02h). The UART reports line
  // status, 06, ahead of received data, 04.
  EXPECT_THAT(machine.journal(),
              ElementsAre("sti", "interrupt 0C", "in 3FA -> 06", "in 3FD -> 63", "out 020 20"));
  // The line status branch does not read the data register, so nothing reaches the ring.
  EXPECT_LT(ports.take_byte(), 256);
  EXPECT_EQ(machine.in_service(), 0);
  ports.close_port();
}

}  // namespace
}  // namespace install
