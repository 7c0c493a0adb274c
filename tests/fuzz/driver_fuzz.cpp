// Drives the driver core with arbitrary bytes: a menu segment of exactly the
// size the input gives (so that AddressSanitizer catches any access past
// it), then random events. Any cell named off the 80 x 25 screen, or a
// screen not put back whenever no menu is open, aborts as a finding; a hang
// is one by libFuzzer's timeout.
//
// Input: a 16-bit length L (low byte first), L bytes of segment, then events
// of three bytes each (driver_fuzz_input.h).
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

#include "driver/driver_core.h"
#include "tests/fuzz/driver_fuzz_input.h"
#include "tests/support/driver_pc_simulated.h"

namespace {

[[noreturn]] void broken(std::string_view promise) {
  std::cerr << "Broken promise: " << promise << "\n";
  std::abort();
}

void play(kvr::driver::driver_core& core, kvr::driver_pc_simulated& pc,
          const kvr::driver_fuzz::event& event) {
  using kvr::driver_fuzz::operation;
  const auto small = [](std::uint8_t byte) { return static_cast<std::int8_t>(byte); };
  switch (static_cast<operation>(event.operation % kvr::driver_fuzz::operations)) {
    case operation::motion:
      core.motion(small(event.a), small(event.b));
      break;
    case operation::large_motion:
      core.motion(small(event.a) * 1024 + event.b, small(event.b) * 1024 - event.a);
      break;
    case operation::buttons:
      core.buttons(event.a);
      break;
    case operation::tick:
      pc.application_reads();
      core.tick();
      break;
    case operation::key:
      core.key_pressed(static_cast<std::uint16_t>(event.a | event.b << 8));
      break;
    case operation::screen_mode:
      pc.text_mode = (event.a & 1) != 0;
      break;
    case operation::buffer_room:
      pc.buffer_capacity = event.a % 20;
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kvr::driver_fuzz::input input = kvr::driver_fuzz::split(data, size);
  // A segment of its own, exactly as long as the input says.
  std::vector<std::uint8_t> segment(input.segment.begin(), input.segment.end());
  kvr::driver_pc_simulated pc;
  kvr::driver::driver_core core(segment.data(), static_cast<std::uint32_t>(segment.size()),
                                pc.host());
  for (const kvr::driver_fuzz::event& event : input.events) {
    play(core, pc, event);
    if (pc.outside_accesses != 0) broken("every cell the core names is on the screen");
    if (!core.menu_open() && pc.cells != pc.first_screen) {
      broken("the screen is as it was whenever no menu is open");
    }
    if (core.idle() && (core.menu_open() || core.waiting_keys() != 0)) {
      broken("an idle core holds no menu and no keys");
    }
  }
  return 0;
}
