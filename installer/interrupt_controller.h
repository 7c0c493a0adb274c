#pragma once

#include <cstdint>

namespace install {

// The PC's 8259 interrupt controller, as the installer programs it: the
// command port takes the end-of-interrupt command, the mask port holds one
// bit per interrupt request line (set: masked).
namespace interrupt_controller {
inline constexpr std::uint16_t command_port = 0x20;
inline constexpr std::uint16_t mask_port = 0x21;
inline constexpr std::uint8_t end_of_interrupt = 0x20;  // non-specific
}  // namespace interrupt_controller

}  // namespace install
