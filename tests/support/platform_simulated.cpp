/*
 * Connects the simulated platform's planned faults, its cued interrupt and its memory requests to
 * the one journal they share.
 */
#include "tests/support/platform_simulated.h"

namespace install {

void simulated_platform::fail(operation what, int nth, std::string_view name) {
  plan.fail(what, nth, name.empty() ? std::string() : full_name_of(name));
}

bool simulated_platform::interrupted() {
  return holding_interrupts_ && interrupt_at_ && entries.size() >= *interrupt_at_;
}

// A refused request is journalled too, so it also counts towards the entry at which the interrupt
// comes.
std::optional<std::vector<char>> simulated_platform::allocate(std::size_t bytes) {
  const bool worked = !plan.faulted(operation::allocate, "");
  const std::string entry = "allocate " + std::to_string(bytes);
  entries.push_back(worked ? entry : entry + " failed");
  if (!worked) return std::nullopt;
  return std::vector<char>(bytes);
}

}  // namespace install
