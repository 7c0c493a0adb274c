#pragma once

// TALVORIN.COM's command line, as MOUSE.BAT gives it ("TALVORIN /1 /m:1200 V_KVRIBM.BIN /v:0"):
// plain text work, so that the host's tests read it too.

#include <cstdint>
#include <string_view>

namespace kvr::driver_dos {

// Where motion and buttons come from.
enum class mouse_source : std::uint8_t {
  serial,          // a Microsoft serial mouse on the chosen port
  earlier_driver,  // the interrupt 33h driver that was resident before (an emulator's)
};

struct driver_options {
  // 1 COM1 (3F8h, IRQ 4), 2 COM2 (2F8h, IRQ 3), 3 COMD (2F8h on IRQ 4): the loader's numbering.
  std::uint8_t port = 1;
  mouse_source source = mouse_source::serial;
  // Bytes of menu space; checked against what the driver can address when it installs.
  std::uint32_t menu_space = 4096;
  // The graphics driver file named on the line, empty when none; it is not loaded.
  std::string_view graphics_driver;
  bool help = false;
};

struct command_line_result {
  driver_options options;
  // Empty when the line was understood; else what was wrong, for a message.
  std::string_view error;
  std::string_view wrong_word;
};

command_line_result read_command_line(std::string_view tail);

// The help for the switches, CR LF line ends.
std::string_view help_text();

}  // namespace kvr::driver_dos
