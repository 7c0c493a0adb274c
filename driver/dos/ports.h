#pragma once

// The PC's I/O ports, for the driver's resident and installing parts alike.

#include <cstdint>

namespace kvr::driver_dos {

inline void out8(std::uint16_t port, std::uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

inline std::uint8_t in8(std::uint16_t port) {
  std::uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

}  // namespace kvr::driver_dos
