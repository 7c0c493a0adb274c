#pragma once

// Test support: a menu program read back, decompiled and compiled again.

#include <cstdint>
#include <span>
#include <string>

namespace kvr {

struct round_trip_result {
  enum outcome { same, unreadable, refused, not_compiled, different } result = same;
  std::string source;  // the decompiled source, when there is one
  std::string detail;  // what went wrong, for a failure message
};

// Reads `file` (a menu program or bare image), decompiles it and compiles the
// source in memory; `same` when that gives the identical image.
round_trip_result round_trip(std::span<const std::uint8_t> file);

}  // namespace kvr
