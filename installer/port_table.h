#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace install {

struct port_entry {
  std::string_view name;
  std::string_view alias;  // another name the port answers to; empty for none
  std::string_view note;   // shown beside the name in the list of ports; empty for none
  // The option letter that chooses the port (/1), and the driver's switch in the batch files.
  char letter;
  std::uint16_t uart_base;
  std::uint8_t interrupt_vector;
  std::uint8_t mask_bit;  // of the interrupt controller
};

// Tried in this order; port numbers count the rows from 1, 0 meaning no port yet. COMD is the
// second port of a Davong card: the COM2 address wired to the COM1 interrupt.
inline constexpr std::array<port_entry, 3> port_table{{
    {"COM1", {}, {}, '1', 0x3F8, 0x0C, 0x10},
    {"COM2", {}, {}, '2', 0x2F8, 0x0B, 0x08},
    {"COMD", "DAVONG", "Davong COM2", 'D', 0x2F8, 0x0C, 0x10},
}};

// The port number (row from 1) of the port with that name or alias, or 0 for none. Names are
// upper case.
constexpr int port_named(std::string_view name) {
  for (std::size_t row = 0; row < port_table.size(); ++row) {
    const port_entry& port = port_table[row];
    if (port.name == name || (!port.alias.empty() && port.alias == name)) {
      return static_cast<int>(row + 1);
    }
  }
  return 0;
}

// The port number that an option letter chooses, or 0 when the letter chooses none.
constexpr int port_of_option(char letter) {
  for (std::size_t row = 0; row < port_table.size(); ++row) {
    if (port_table[row].letter == letter) return static_cast<int>(row + 1);
  }
  return 0;
}

}  // namespace install
