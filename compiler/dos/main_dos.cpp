// KVR.EXE: the menu compiler on DOS. Its arguments are the words of the
// command tail; the errorlevel is the run's exit status.

#include "compiler/dos/driver_dos.h"
#include "compiler/exit_status.h"
#include "dos/dos_services.h"

// The compilation's own memory ends the run in its own words; this is for
// anything else that finds no memory, which ends the run in the same words.
extern "C" void dos_out_of_memory() {
  dos::run_cleanup();
  dos::print("No more memory available");
  dos::print("Compilation terminated");
  dos::end_program(kvr::exit_out_of_memory);
}

extern "C" int main() { return kvr::run_kvr_dos(dos::command_tail()); }
