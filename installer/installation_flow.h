#pragma once

#include <span>
#include <string>

#include "installer/platform.h"
#include "installer/serial_ports.h"

namespace install {

namespace exit_code {
inline constexpr int success = 0;  // installed, or stopped by Ctrl-C at the continue key
// stopped by a problem, aborted at the AUTOEXEC question, or interrupted while changing the
// destination
inline constexpr int failure = 1;
}  // namespace exit_code

// One whole run of the installer over the command-line words (split as DOS splits them): the
// questions, the confirmation, the checks of the release and destination disks, the changes on
// the destination disk and, when one of them fails, the recovery. Gives the exit code.
int run_installation(platform& system, serial_ports& ports, std::span<const std::string> words);

}  // namespace install
