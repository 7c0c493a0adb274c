#pragma once

// The driver fuzz target's input, shared with the maker of its seeds: a
// 16-bit length L (low byte first), L bytes of menu segment, then events of
// three bytes each (what is left over at the end is ignored).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kvr::driver_fuzz {

enum class operation : std::uint8_t {
  motion,        // a and b: signed mickeys
  large_motion,  // far larger than a mouse reports
  buttons,       // a: the buttons held
  tick,          // the application reads the buffer, then the timer ticks
  key,           // a key pressed: a low byte, b high byte
  screen_mode,   // a odd: a text mode, even: a graphics mode
  buffer_room,   // a % 20: keystrokes the keyboard buffer holds from now on
};
inline constexpr std::uint8_t operations = 7;

struct event {
  std::uint8_t operation, a, b;
};

struct input {
  std::span<const std::uint8_t> segment;
  std::vector<event> events;
};

inline input split(const std::uint8_t* data, std::size_t size) {
  input result;
  if (size < 2) return result;
  std::size_t length = data[0] | data[1] << 8;
  if (length > size - 2) length = size - 2;
  result.segment = {data + 2, length};
  for (std::size_t at = 2 + length; at + 3 <= size; at += 3) {
    result.events.push_back({data[at], data[at + 1], data[at + 2]});
  }
  return result;
}

// The bytes of an input.
inline std::vector<std::uint8_t> join(std::span<const std::uint8_t> segment,
                                      const std::vector<event>& events) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(segment.size()),
                                  static_cast<std::uint8_t>(segment.size() >> 8)};
  bytes.insert(bytes.end(), segment.begin(), segment.end());
  for (const event& e : events) bytes.insert(bytes.end(), {e.operation, e.a, e.b});
  return bytes;
}

}  // namespace kvr::driver_fuzz
