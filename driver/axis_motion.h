#pragma once

// Mouse motion on one axis turned into steps: the first `hysteresis` mickeys
// in a new direction are swallowed, then every `sensitivity` mickeys make one
// step. A negative sensitivity turns the axis round.

#include <cstdint>

#include "driver/dos_calls.h"

namespace kvr::driver {

// What a sensitivity of 0 counts as (the option block's own default; a cursor
// definition never holds 0, the header's words may).
inline constexpr std::int32_t default_sensitivity = 10;
// The most mickeys one call takes: larger reports count as this many.
inline constexpr std::int32_t max_motion = 32767;

class axis_motion {
 public:
  // Takes `delta` mickeys (positive: right or down) and returns the steps they
  // complete, signed as the direction they go in: positive right or down,
  // negative left or up, both turned round by a negative sensitivity.
  KVR_DRIVER_CALL std::int32_t advance(std::int32_t delta, std::int32_t sensitivity,
                                       std::int32_t hysteresis);
  KVR_DRIVER_CALL void reset();

 private:
  std::int8_t direction_ = 0;  // of the motion being counted: -1, 0 (none yet) or 1
  std::int32_t swallowed_ = 0;
  std::int32_t counted_ = 0;
};

}  // namespace kvr::driver
