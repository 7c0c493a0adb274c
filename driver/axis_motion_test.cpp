/*
 * Feeds a run of deltas to a fresh axis_motion for each case and compares the steps after each
 * delta, so a carried remainder or a change of direction shows at the very call it affects. A
 * separate test puts reset() between two equal motions.
 */
#include "driver/axis_motion.h"

#include <gtest/gtest.h>

#include <vector>

namespace kvr::driver {
namespace {

struct motion_case {
  const char* name;
  std::int32_t sensitivity;
  std::int32_t hysteresis;
  std::vector<std::int32_t> deltas;
  // Needs an entry for each delta, as the loop indexes both with the same i.
  std::vector<std::int32_t> steps;  // after each delta
};

TEST(axis_motion, swallows_the_hysteresis_then_steps_every_sensitivity_mickeys) {
  const motion_case cases[] = {
      {"one short of the first step", 5, 3, {7}, {0}},
      {"the first step", 5, 3, {8}, {1}},
      {"mickey by mickey", 2, 1, {1, 1, 1, 1, 1}, {0, 0, 1, 0, 1}},
      {"several steps at once", 5, 3, {3 + 5 * 4 + 2}, {4}},
      {"the remainder carries over", 5, 0, {3, 3, 4}, {0, 1, 1}},
      {"a new direction swallows again", 5, 2, {7, -6, -1}, {1, 0, -1}},
      {"a new direction drops what was counted", 5, 0, {4, -1, 4}, {0, 0, 0}},
      {"negative sensitivity turns the axis round", -5, 2, {7, -7}, {-1, 1}},
      {"sensitivity 0 counts as 10", 0, 0, {9, 1}, {0, 1}},
      {"negative hysteresis swallows nothing", 1, -4, {2}, {2}},
      {"a report beyond the limit counts as the limit", 1, 0, {1 << 30}, {max_motion}},
      {"no motion is no step", 1, 0, {0}, {0}},
  };
  for (const motion_case& c : cases) {
    axis_motion axis;
    for (std::size_t i = 0; i < c.deltas.size(); ++i) {
      EXPECT_EQ(axis.advance(c.deltas[i], c.sensitivity, c.hysteresis), c.steps[i])
          << c.name << ", delta " << i;
    }
  }
}

TEST(axis_motion, reset_starts_a_new_direction) {
  axis_motion axis;
  EXPECT_EQ(axis.advance(3, 1, 2), 1);
  axis.reset();
  // Without the reset the hysteresis of 2 would already be used up, and these 3 mickeys would give
  // 3 steps.
  EXPECT_EQ(axis.advance(3, 1, 2), 1);
}

}  // namespace
}  // namespace kvr::driver
