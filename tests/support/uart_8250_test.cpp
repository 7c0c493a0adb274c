/*
 * Drives the UART model through its registers and checks what each step leaves behind. Steps
 * within a test build on one another, because a read can clear what the next read would see, so
 * their order matters.
 */
#include "tests/support/uart_8250.h"

#include <gtest/gtest.h>

namespace install {
namespace {

using namespace uart_register;

TEST(uart_8250, the_divisor_latch_shares_the_first_two_registers) {
  uart_8250 uart;
  uart.write(line_control, 0x80);
  // Low half 60h, then high half 01h, make 0160h.
  uart.write(data, 0x60);
  uart.write(interrupt_enable, 0x01);
  EXPECT_EQ(uart.divisor(), 0x0160);
  EXPECT_EQ(uart.interrupt_enable(), 0) << "the latch, not the enable register";

  // 03h has the top bit off, so the same two registers now reach the transmitter and the enable
  // bits, and the divisor must keep its value.
  uart.write(line_control, 0x03);
  uart.write(interrupt_enable, 0x05);
  uart.write(data, 'x');
  EXPECT_EQ(uart.divisor(), 0x0160);
  EXPECT_EQ(uart.interrupt_enable(), 0x05);
  EXPECT_EQ(uart.sent(), std::vector<std::uint8_t>{'x'});
}

// What the identification and status registers say as bytes arrive and are read, and when the
// chip drives its interrupt line.
TEST(uart_8250, identifies_received_data_and_overruns_in_priority_order) {
  uart_8250 uart;
  EXPECT_EQ(uart.read(interrupt_id), 0x01) << "nothing pending; the upper bits stay 0";
  // 05h is received data (01h) plus line status (04h).
  uart.write(interrupt_enable, 0x05);
  uart.receive('a');
  EXPECT_EQ(uart.read(interrupt_id), 0x04);
  EXPECT_FALSE(uart.interrupt_output()) << "OUT2 holds the line back";
  // 0Bh includes OUT2 (08h), which lets the pending request out.
  uart.write(modem_control, 0x0B);
  EXPECT_TRUE(uart.interrupt_output());

  uart.receive('b');  // 'a' was never read
  EXPECT_EQ(uart.read(interrupt_id), 0x06) << "the overrun comes first";
  EXPECT_EQ(uart.read(line_status), 0x63) << "data ready, overrun, transmitter empty";
  EXPECT_EQ(uart.read(line_status), 0x61) << "reading the status clears the overrun";
  EXPECT_EQ(uart.read(interrupt_id), 0x04);
  EXPECT_EQ(uart.read(data), 'b');
  EXPECT_EQ(uart.read(interrupt_id), 0x01);
  EXPECT_FALSE(uart.interrupt_output());

  uart.write(interrupt_enable, 0x00);
  uart.receive('c');
  EXPECT_EQ(uart.read(interrupt_id), 0x01) << "received data does not interrupt when disabled";
  // The byte is still flagged as ready, so a polling reader would find it.
  EXPECT_EQ(uart.line_status() & 0x01, 0x01);
}

}  // namespace
}  // namespace install
