#pragma once

#include <optional>
#include <string_view>

namespace kvr {

// --color=WHEN: "always" colours, "never" does not, and "auto" colours only
// a terminal, and not when NO_COLOR is set and not empty or TERM is "dumb".
// Nothing for another WHEN.
std::optional<bool> wants_color(std::string_view when, bool on_terminal);

}  // namespace kvr
