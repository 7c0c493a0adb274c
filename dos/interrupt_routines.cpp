#include "dos/interrupt_routines.h"

#include <atomic>
#include <cstddef>

namespace {

struct routine_slot {
  void (*function)(void*);
  void* context;
};

}  // namespace

extern "C" {
// Read by the entries in interrupt_entry.asm, which know no object of the program.
extern routine_slot dos_interrupt_routines[2];
void dos_interrupt_entry_0();
void dos_interrupt_entry_1();
}

namespace dos {

far_address set_interrupt_routine(interrupt_entry entry, void (*routine)(void* context),
                                  void* context) {
  const auto index = static_cast<std::size_t>(entry);
  routine_slot& slot = dos_interrupt_routines[index];
  // The entry calls nothing while the function is null.
  slot.function = nullptr;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  slot.context = context;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  slot.function = routine;
  void (*const address)() = index == 0 ? dos_interrupt_entry_0 : dos_interrupt_entry_1;
  return {static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(address)), code_segment()};
}

}  // namespace dos
