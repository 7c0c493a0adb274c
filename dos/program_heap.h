#pragma once

#include "dos/heap.h"

namespace dos {

// The heap between the program's data and its stack, behind operator new and delete. Its
// has_room() lets a caller take its own way out before an allocation that could fail: with
// exceptions off, a failed operator new ends the program.
heap& program_heap();

}  // namespace dos
