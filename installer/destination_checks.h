#pragma once

#include "installer/installation_state.h"
#include "installer/platform.h"

namespace install {

// The release disk is never changed: false, with the message printed, when the destination is
// the release disk's own folder or a folder on it, however it is named.
bool destination_is_off_the_release_disk(platform& system, const installation_state& state);

// The check made before the destination is changed at all: no name that the run reads or writes
// matches more than one file of a host that tells names apart by case. False, with its message
// printed, when the run must stop.
bool destination_names_are_unambiguous(platform& system, const installation_state& state);

}  // namespace install
