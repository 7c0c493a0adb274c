/*
 * Decides which simulated calls fail by counting each one against the rules added so far.
 */
#include "tests/support/fault_plan_simulated.h"

#include <utility>

namespace install {

void fault_plan::fail(operation what, int nth, std::string full_name) {
  rules_.push_back({what, nth, std::move(full_name)});
}

bool fault_plan::faulted(operation what, std::string_view full_name) {
  bool result = false;
  for (auto& rule : rules_) {
    if (rule.what != what || (!rule.name.empty() && rule.name != full_name)) continue;
    // No early return here, because later matching rules must count this call too; with nth 2,
    // only the second call fails.
    if (++rule.seen == rule.nth) result = true;
  }
  return result;
}

}  // namespace install
