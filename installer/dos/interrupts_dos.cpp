#include "installer/dos/interrupts_dos.h"

#include "dos/dos_services.h"
#include "dos/interrupt_routines.h"

namespace install {

namespace {

constexpr std::uint8_t control_break_vector = 0x23;
constexpr int interrupted_errorlevel = 1;

}  // namespace

dos_control_break::dos_control_break() {
  dos::set_interrupt_vector(
      control_break_vector,
      dos::set_interrupt_routine(dos::interrupt_entry::first, &dos_control_break::on_break, this));
}

// Returning from the interrupt lets DOS go on with the function it was in.
void dos_control_break::on_break(void* self) {
  auto* breaks = static_cast<dos_control_break*>(self);
  if (!breaks->holding_) dos::end_program(interrupted_errorlevel);
  breaks->held_ = true;
}

void dos_control_break::release_interrupts() {
  holding_ = false;
  if (held_) dos::end_program(interrupted_errorlevel);
}

}  // namespace install
