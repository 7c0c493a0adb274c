/*
 * Points interrupt 24h, the DOS critical error handler, at dos_fail_disk_error in the program's
 * own code segment, or does nothing before DOS 3.
 */
#include "dos/critical_error.h"

#include <cstdint>

#include "dos/dos_services.h"

extern "C" void dos_fail_disk_error();

namespace dos {

namespace {

constexpr std::uint8_t critical_error_vector = 0x24;

}  // namespace

void fail_disk_errors() {
  if (version().major < 3) return;
  set_interrupt_vector(
      critical_error_vector,
      {static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(&dos_fail_disk_error)),
       code_segment()});
}

}  // namespace dos
