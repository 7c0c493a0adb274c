#pragma once

#include <cstdint>

namespace install {

// The serial ports as the port search uses them: one port of port_table at a time is hooked, and
// the bytes that arrive on it meanwhile wait in a receive_ring.
class serial_ports {
 public:
  virtual ~serial_ports() = default;

  // Hooks the port of port_table row index + 1 with the mouse's line settings and an empty
  // count; false, with nothing changed, when no port answers there. A byte that was waiting
  // before is dropped.
  virtual bool open_port(int index) = 0;
  // Unhooks the port that open_port hooked, putting back what it replaced.
  virtual void close_port() = 0;
  // 256 plus a byte received while the port was hooked, or a value below 256 when there is none.
  virtual std::uint16_t take_byte() = 0;
  // The time of one poll of take_byte passes, so that a count of polls is a listening window.
  virtual void pause() = 0;
};

}  // namespace install
