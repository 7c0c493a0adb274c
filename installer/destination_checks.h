#pragma once

#include "installer/installation_state.h"
#include "installer/platform.h"

namespace install {

// The checks made before the destination is changed at all: the destination is not the release
// disk's own folder, and no name that the run reads or writes matches more than one file of a
// host that tells names apart by case. False, with its message printed, when the run must stop.
bool destination_is_safe(platform& system, const installation_state& state);

}  // namespace install
