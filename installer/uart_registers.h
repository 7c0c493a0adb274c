#pragma once

#include <cstdint>

namespace install {

// Register offsets from a UART's base address.
namespace uart_register {
inline constexpr std::uint16_t data = 0;              // receive buffer, divisor latch low
inline constexpr std::uint16_t interrupt_enable = 1;  // also the divisor latch high byte
inline constexpr std::uint16_t interrupt_id = 2;
inline constexpr std::uint16_t line_control = 3;
inline constexpr std::uint16_t modem_control = 4;
inline constexpr std::uint16_t line_status = 5;
inline constexpr std::uint16_t modem_status = 6;
inline constexpr std::uint16_t scratch = 7;
}  // namespace uart_register

}  // namespace install
