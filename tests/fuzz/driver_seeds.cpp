// Writes the driver fuzz target's seeds: the image of each menu program or
// bare image given, in a segment with its save area, with a few event
// sequences that pop menus up, move, choose and close them. Files that hold
// neither are passed over.
//
// kvr_driver_fuzz_seeds OUT_FOLDER FILE...
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "image/image_format.h"
#include "tests/fuzz/driver_fuzz_input.h"

namespace {

using kvr::driver_fuzz::event;
using kvr::driver_fuzz::operation;
using kvr::image_format::loader_length;
using kvr::image_format::total_size_offset;

constexpr std::uint8_t op(operation o) { return static_cast<std::uint8_t>(o); }

event buttons(std::uint8_t held) { return {op(operation::buttons), held, 0}; }
// Negative movements are stored as two's complement bytes, so -40 becomes 216, and the fuzz target
// casts them back to signed.
event move(std::int8_t dx, std::int8_t dy) {
  return {op(operation::motion), static_cast<std::uint8_t>(dx), static_cast<std::uint8_t>(dy)};
}
event tick() { return {op(operation::tick), 0, 0}; }

// Every combination pressed and released, with motion and ticks between.
std::vector<event> every_combination() {
  std::vector<event> events;
  // The three low bits are the buttons, so 1 to 7 covers each non-empty combination. Nine events a
  // round make 63 events, or 189 bytes of input.
  for (std::uint8_t held = 1; held < 8; ++held) {
    events.insert(events.end(), {buttons(held), buttons(0), move(30, 30), move(0, 24), tick(),
                                 buttons(4), buttons(0), move(-40, -40), tick()});
  }
  return events;
}

// A script's index becomes the suffix of its seed's name. The last script first cuts the keyboard
// buffer's room to 0, so that its later events run with no space for keystrokes; its key event
// reaches the core as 0x2D78.
const std::vector<std::vector<event>> scripts = {
    every_combination(),
    {buttons(5), buttons(0), move(0, 24), buttons(4), buttons(0), move(0, 12), buttons(4),
     buttons(0), tick(), tick()},
    {{op(operation::buffer_room), 0, 0},
     buttons(2),
     buttons(0),
     move(100, 100),
     tick(),
     {op(operation::key), 'x', 0x2D},
     buttons(1),
     buttons(0),
     tick()},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: kvr_driver_fuzz_seeds OUT_FOLDER FILE...\n";
    return 2;
  }
  const std::filesystem::path out = argv[1];
  int written = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<std::uint8_t> segment{std::istreambuf_iterator<char>(in), {}};
    // The size is tested before the two signature bytes, so a short or unreadable file, which
    // leaves few or no bytes, is never indexed past its end. The capture is by reference, so the
    // check sees the segment as it stands after the loader is removed.
    const auto image_at = [&segment](std::size_t offset) {
      return segment.size() >= offset + kvr::image_format::header_size && segment[offset] == 0xF1 &&
             segment[offset + 1] == 0xF1;
    };
    // A bare image is tried first and kept whole; the loader is cut off only when an image follows
    // it, so that offsets count from the image's start.
    if (!image_at(0) && image_at(loader_length)) {
      segment.erase(segment.begin(), segment.begin() + loader_length);
    }
    if (!image_at(0)) continue;
    const std::size_t total = segment[total_size_offset] | segment[total_size_offset + 1] << 8;
    // The header's total, low byte first, includes the save area, which the file need not hold;
    // the missing bytes are added as zeros. A total below the file's length cuts nothing.
    if (total > segment.size()) segment.resize(total, 0);
    for (std::size_t s = 0; s < scripts.size(); ++s) {
      const std::vector<std::uint8_t> bytes = kvr::driver_fuzz::join(segment, scripts[s]);
      const auto name =
          std::filesystem::path(argv[i]).filename().string() + "-" + std::to_string(s);
      std::ofstream file(out / name, std::ios::binary);
      file.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
      // A file that could not be opened also fails here, since writing to it does nothing; seeds
      // already written stay.
      if (!file) {
        std::cerr << "cannot write " << (out / name) << "\n";
        return 1;
      }
      ++written;
    }
  }
  std::cout << written << " driver seeds\n";
  return 0;
}
