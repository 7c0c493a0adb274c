#pragma once

// A Microsoft serial mouse at the far end of DOSBox's null modem: a server on the loopback
// address that DOSBox's COM port connects to. It waits until the DOS side sends a byte (the
// test program's "ready"), then plays its script: packets, each after its pause.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace kvr::driver_test {

struct mouse_step {
  std::chrono::milliseconds pause;  // before the packet
  int dx = 0;                       // mickeys, right and down positive, -128 to 127
  int dy = 0;
  bool left = false;
  bool right = false;
};

// The three bytes of one packet.
std::vector<std::uint8_t> packet_bytes(const mouse_step& step);

class serial_mouse {
 public:
  explicit serial_mouse(std::vector<mouse_step> script);
  ~serial_mouse();
  serial_mouse(const serial_mouse&) = delete;
  serial_mouse& operator=(const serial_mouse&) = delete;

  int port() const { return port_; }
  bool connected() const { return connected_; }
  bool heard_ready() const { return ready_; }
  // DOSBox's [serial] section for COM1 on this mouse.
  std::string com1_section() const;

 private:
  void run();

  std::vector<mouse_step> script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> connected_ = false;
  std::atomic<bool> ready_ = false;
  std::thread player_;
};

}  // namespace kvr::driver_test
