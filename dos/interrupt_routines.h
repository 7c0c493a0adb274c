#pragma once

#include <cstdint>

#include "dos/dos_services.h"

namespace dos {

// The program's two interrupt entries. An interrupt vector pointed at one makes the processor
// call its routine with the routine's context, every register saved, the program's data segment
// reached and a stack in it; the routine runs with interrupts as the interrupt left them (the
// processor disables them for a hardware interrupt). Set the routine before pointing a vector at
// its entry.
enum class interrupt_entry { first = 0, second = 1 };

// Gives the entry's address, for the vector.
far_address set_interrupt_routine(interrupt_entry entry, void (*routine)(void* context),
                                  void* context);

}  // namespace dos
