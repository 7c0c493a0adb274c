#pragma once

#include <span>
#include <string>

#include "installer/console.h"
#include "installer/installation_state.h"
#include "installer/serial_ports.h"

namespace install {

// Takes the command-line words and asks what they left open: the application, the destination,
// whether an AUTOEXEC.BAT is wanted, the port (listening for the mouse meanwhile) and graphics
// support. False when the keyboard ended before an application was named: the run stops.
bool ask_questions(console& system, serial_ports& ports, installation_state& state,
                   std::span<const std::string> words);

// Shows what is about to be installed where and waits for a key typed after that. False when
// the key is Ctrl-C: the run ends with nothing changed.
bool confirm_installation(console& system, const installation_state& state);

}  // namespace install
