#pragma once

#include "installer/installation_state.h"
#include "installer/platform.h"

namespace install {

// After a failed copy or batch file: deletes what this run created or began to write of the
// file set, AUTOEXEC.BAT and MOUSE.BAT, renames the back-ups of this run back, and says that the
// installation failed. Files that this run never wrote stay, so that an earlier installation on
// the disk keeps working; an AUTOEXEC.OLD that this run did not make stays too.
void recover_from_error(platform& system, const installation_state& state);

}  // namespace install
