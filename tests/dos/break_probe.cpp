// A DOS program around INSTALL.EXE's Ctrl-Break handling and its keeper of the PC's vectors, for
// the tests under DOSBox, which never raises interrupt 23h itself: the program raises it. Its
// command tail says what to do:
//   vector  prints interrupt vector 60h;
//   free    points vector 60h elsewhere, then breaks: the program must end there, with
//           errorlevel 1 and the vector put back;
//   held    breaks while breaks are held: the program goes on, sees the break, and ends with
//           errorlevel 1 when it releases them.
// A line "went on" after a break that should have ended the program shows that it did not.

#include <string>
#include <string_view>

#include "dos/dos_services.h"
#include "installer/dos/interrupts_dos.h"
#include "installer/dos/pc_hardware_dos.h"

extern "C" void dos_interrupt_23(dos::registers* block);

namespace {

constexpr std::uint8_t spare_vector = 0x60;

void line(std::string_view text) {
  dos::print(text);
  dos::print("\r\n");
}

void raise_break() {
  dos::registers block;
  dos_interrupt_23(&block);
}

std::string vector_text() {
  const dos::far_address vector = dos::interrupt_vector(spare_vector);
  return std::to_string(vector.segment) + ":" + std::to_string(vector.offset);
}

}  // namespace

extern "C" int main() {
  install::dos_pc_hardware machine;
  install::dos_control_break breaks;
  const std::string_view tail = dos::command_tail();
  if (tail.find("vector") != std::string_view::npos) {
    line("vector " + vector_text());
    return 0;
  }
  if (tail.find("free") != std::string_view::npos) {
    machine.write_vector(spare_vector, {0x1234, 0x5678});
    line("changed to " + vector_text());
    raise_break();
    line("went on");
    return 0;
  }
  breaks.hold_interrupts();
  raise_break();
  line(std::string("went on, interrupted ") + (breaks.interrupted() ? "yes" : "no"));
  breaks.release_interrupts();
  line("went on after the release");
  return 0;
}
