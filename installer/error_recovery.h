#pragma once

#include "installer/console.h"
#include "installer/destination_changes.h"
#include "installer/installation_state.h"

namespace install {

// After a failed or interrupted change of the destination: undoes every change of this run, the
// latest first, so that the destination is as it was before the run, and says that the
// installation failed.
void recover_from_error(console& system, destination_changes& changes,
                        const installation_state& state);

}  // namespace install
