#pragma once

#include <span>
#include <string>

#include "installer/console.h"
#include "installer/installation_state.h"
#include "installer/serial_ports.h"

namespace install {

// Takes the command-line words and asks for what they left open of the application and the
// destination. False when the keyboard ended before an application was named: the run stops.
bool ask_application_and_destination(console& system, installation_state& state,
                                     std::span<const std::string> words);

// Asks the rest: whether an AUTOEXEC.BAT is wanted, the port (listening for the mouse
// meanwhile) and graphics support.
void ask_the_rest(console& system, serial_ports& ports, installation_state& state);

// Shows what is about to be installed where and waits for a key typed after that. False when
// the key is Ctrl-C: the run ends with nothing changed.
bool confirm_installation(console& system, const installation_state& state);

}  // namespace install
