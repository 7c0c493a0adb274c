#pragma once

#include <string>

#include "installer/file_copying.h"
#include "installer/installation_state.h"
#include "installer/platform.h"

namespace install {

// Moves an existing AUTOEXEC.BAT out of the way as AUTOEXEC.OLD, asking what to delete when both
// are there. False when the user aborts, or when AUTOEXEC.BAT cannot be renamed to AUTOEXEC.OLD
// for another reason: the run undoes its changes and stops with exit code 1.
bool prepare_autoexec(destination_changes& changes, installation_state& state);

// False when the file cannot be created, or written and closed: its message is printed, the file
// is as it was, and the run's recovery follows.
bool write_autoexec(destination_changes& changes, const installation_state& state);
bool write_mouse_bat(destination_changes& changes, const installation_state& state);

// The files' bytes: CR LF line ends, 1Ah right after the last text.
std::string autoexec_contents(const installation_state& state);
std::string mouse_bat_contents(const installation_state& state);

}  // namespace install
