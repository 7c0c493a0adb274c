#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "installer/pc_hardware.h"

namespace install {

// The PC's hardware as a DOS program reaches it: the I/O ports by IN and OUT, the interrupt
// vectors through DOS (functions 35h and 25h), the interrupt flag by CLI and STI, and routines by
// the DOS toolchain's second interrupt entry. It keeps what a vector and the interrupt controller's
// mask held before the program changed them, for as long as they differ, and puts that back when
// it goes or when the program ends otherwise (Ctrl-Break, a fatal error).
class dos_pc_hardware final : public pc_hardware {
 public:
  dos_pc_hardware();
  ~dos_pc_hardware() override;
  dos_pc_hardware(const dos_pc_hardware&) = delete;
  dos_pc_hardware& operator=(const dos_pc_hardware&) = delete;

  std::uint8_t read_port(std::uint16_t port) override;
  void write_port(std::uint16_t port, std::uint8_t value) override;
  far_pointer read_vector(std::uint8_t number) override;
  void write_vector(std::uint8_t number, far_pointer address) override;
  void disable_interrupts() override;
  void enable_interrupts() override;
  // One routine at a time: a second call replaces the first.
  far_pointer routine_address(std::function<void()> routine) override;

 private:
  struct saved_vector {
    std::uint8_t number;
    far_pointer original;
  };

  static void run_routine(void* self);
  static void restore(void* self);
  void restore();

  std::function<void()> routine_;
  std::array<std::optional<saved_vector>, 4> saved_vectors_;
  std::optional<std::uint8_t> saved_mask_;
};

}  // namespace install
