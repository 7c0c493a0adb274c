/*
 * Checks which rows refuse to open, then uses a pseudo-terminal as the serial device: the test
 * writes to the master as the mouse would, and reads the line settings through its own slave
 * descriptor before, during and after the port is open.
 */
#include "installer/posix/serial_ports_posix.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/test_disks.h"

namespace install {
namespace {

TEST(posix_serial_ports, a_row_without_a_serial_device_is_a_port_where_no_uart_answers) {
  test_support::temporary_folder folder;
  const std::string plain_file = (folder.path() / "ttyS9").string();
  std::ofstream(plain_file) << "not a device";
  // The last two can be opened as files but have no terminal settings to read, so opening the port
  // fails there.
  posix_serial_ports ports({"", "/dev/null", plain_file});

  EXPECT_FALSE(ports.open_port(0)) << "no device";
  EXPECT_FALSE(ports.open_port(1)) << "no terminal";
  EXPECT_FALSE(ports.open_port(2)) << "a plain file";
}

// Takes what arrives within a generous number of polls; the reader thread needs a moment.
std::string take_bytes(serial_ports& ports, std::size_t wanted) {
  std::string taken;
  // With at least 20 microseconds a pause, 200000 polls last at least 4 seconds.
  for (int poll = 0; poll < 200000 && taken.size() < wanted; ++poll) {
    const std::uint16_t value = ports.take_byte();
    // A value from 256 up carries a byte: 'a', 97, comes as 353.
    if (value >= 256) taken += static_cast<char>(value - 256);
    ports.pause();
  }
  return taken;
}

TEST(posix_serial_ports, listen_on_a_device_from_opening_to_closing) {
  int master = -1;
  int slave = -1;
  char name[64];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios before{};
  tcgetattr(slave, &before);
  saved_terminals terminals;
  posix_serial_ports ports({"", name, ""}, &terminals);
  ASSERT_EQ(::write(master, "old", 3), 3);

  ASSERT_TRUE(ports.open_port(1));
  termios during{};
  tcgetattr(slave, &during);
  ASSERT_EQ(::write(master, "abcdefghijklmnopqrstuvwxyz", 26), 26);
  // Takes 20 of the 26 letters, up to t, so the port is closed with input still unread.
  const std::string taken = take_bytes(ports, 20);
  ports.close_port();
  termios after{};
  tcgetattr(slave, &after);
  ::close(master);
  ::close(slave);

  EXPECT_EQ(taken, "abcdefghijklmnopqrst") << "what waited before the port opened is dropped";
  EXPECT_EQ(cfgetispeed(&during), static_cast<speed_t>(B1200));
  EXPECT_EQ(during.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
}

}  // namespace
}  // namespace install
