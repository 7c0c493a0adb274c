#pragma once

#include "installer/console.h"
#include "installer/installation_state.h"
#include "installer/serial_ports.h"

namespace install {

// Polls of the ring that one port gets in each pass: a count, not a time.
inline constexpr int poll_window = 1000;

// Listens on the ports of port_table in turn, pass after pass, until a byte arrives on one (the
// port is set to its row and "\n\n" printed) or a key is waiting; a key is noticed only between
// passes. Returns at once when the port is set already or the keyboard has ended.
void detect_port(console& system, serial_ports& ports, installation_state& state);

}  // namespace install
