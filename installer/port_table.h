#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace install {

struct port_entry {
  std::string_view name;
  char letter;  // written after the switch character in the batch files
  std::uint16_t uart_base;
  std::uint8_t interrupt_vector;
  std::uint8_t mask_bit;  // of the interrupt controller
};

// Tried in this order; port numbers count the rows from 1, 0 meaning no port yet. COMD is the
// second port of a Davong card: the COM2 address wired to the COM1 interrupt.
inline constexpr std::array<port_entry, 3> port_table{{
    {"COM1", '1', 0x3F8, 0x0C, 0x10},
    {"COM2", '2', 0x2F8, 0x0B, 0x08},
    {"COMD", 'D', 0x2F8, 0x0C, 0x10},
}};

}  // namespace install
