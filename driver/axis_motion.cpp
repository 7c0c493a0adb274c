/*
 * Each call clamps its report, restarts the count when the sign differs from the last motion,
 * takes off what the hysteresis still asks and divides the rest into steps. The remainder waits in
 * the object for the next call.
 */
#include "driver/axis_motion.h"

namespace kvr::driver {

namespace {

std::int32_t clamp_motion(std::int32_t delta) {
  if (delta > max_motion) return max_motion;
  if (delta < -max_motion) return -max_motion;
  return delta;
}

}  // namespace

void axis_motion::reset() {
  direction_ = 0;
  swallowed_ = 0;
  counted_ = 0;
}

std::int32_t axis_motion::advance(std::int32_t delta, std::int32_t sensitivity,
                                  std::int32_t hysteresis) {
  // Clamping first also keeps the negation below from overflowing on the lowest 32-bit value.
  delta = clamp_motion(delta);
  if (delta == 0) return 0;
  const std::int8_t direction = delta > 0 ? 1 : -1;
  if (direction != direction_) {
    reset();
    direction_ = direction;
  }
  if (sensitivity == 0) sensitivity = default_sensitivity;
  const std::int32_t every = sensitivity < 0 ? -sensitivity : sensitivity;
  if (hysteresis < 0) hysteresis = 0;

  std::int32_t mickeys = delta < 0 ? -delta : delta;
  if (swallowed_ < hysteresis) {
    const std::int32_t room = hysteresis - swallowed_;
    const std::int32_t taken = mickeys < room ? mickeys : room;
    swallowed_ += taken;
    mickeys -= taken;
  }
  // With sensitivity 5 and hysteresis 3, a first delta of 25 adds 22: 4 steps, 2 left over.
  counted_ += mickeys;
  const std::int32_t steps = counted_ / every;
  counted_ %= every;
  return (direction > 0) == (sensitivity > 0) ? steps : -steps;
}

}  // namespace kvr::driver
