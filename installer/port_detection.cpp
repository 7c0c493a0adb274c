#include "installer/port_detection.h"

#include "installer/port_table.h"

namespace install {

namespace {

// True when a byte came within the window; the byte's value does not matter.
bool listen(serial_ports& ports) {
  for (int poll = 0; poll < poll_window; ++poll) {
    if (ports.take_byte() >= 256) return true;
    ports.pause();
  }
  return false;
}

// One pass over the rows; false when no port could be opened at all.
bool probe_each_port(console& system, serial_ports& ports, installation_state& state) {
  bool opened_any = false;
  for (std::size_t row = 0; row < port_table.size() && state.port == 0; ++row) {
    if (!ports.open_port(static_cast<int>(row))) continue;
    opened_any = true;
    if (listen(ports)) {
      state.port = static_cast<int>(row) + 1;
      system.print("\n\n");
    }
    ports.close_port();
  }
  return opened_any;
}

}  // namespace

void detect_port(console& system, serial_ports& ports, installation_state& state) {
  while (!system.key_waiting() && state.port == 0 && !system.input_ended()) {
    // A machine without any port waits as long as a window between looks at the keyboard,
    // rather than spinning on it; on a PC a pause takes no time at all.
    if (!probe_each_port(system, ports, state)) {
      for (int poll = 0; poll < poll_window; ++poll) ports.pause();
    }
  }
}

}  // namespace install
