#pragma once

#include <string>

#include "installer/file_copying.h"
#include "installer/installation_state.h"
#include "installer/platform.h"

namespace install {

// Moves an existing AUTOEXEC.BAT out of the way as AUTOEXEC.OLD, asking what to delete when both
// are there. False when the user aborts (nothing changed), or when AUTOEXEC.BAT cannot be renamed
// to AUTOEXEC.OLD for another reason (nothing changed but the file the user chose to delete):
// the run stops with exit code 1.
bool prepare_autoexec(platform& system, installation_state& state);

// Incomplete when the file cannot be created, or written and closed; the run's recovery follows.
write_outcome write_autoexec(platform& system, const installation_state& state);
write_outcome write_mouse_bat(platform& system, const installation_state& state);

// The files' bytes: CR LF line ends, 1Ah right after the last text.
std::string autoexec_contents(const installation_state& state);
std::string mouse_bat_contents(const installation_state& state);

}  // namespace install
