/*
 * Undoes the run's changes before it names the failed application, so `state.application` must be
 * set when recovery starts.
 */
#include "installer/error_recovery.h"

namespace install {

void recover_from_error(console& system, destination_changes& changes,
                        const installation_state& state) {
  system.print("\n");
  changes.undo();
  system.print("Error detected installing " + std::string(state.application->name) + "\n");
  system.print("Resolve problem and repeat installation\n");
}

}  // namespace install
