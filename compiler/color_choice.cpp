/*
 * Decides from the word alone where it can and consults the environment only for "auto", so an
 * explicit "always" or "never" overrides both NO_COLOR and TERM.
 */
#include "compiler/color_choice.h"

#include <cstdlib>

namespace kvr {

std::optional<bool> wants_color(std::string_view when, bool on_terminal) {
  if (when == "always") return true;
  if (when == "never") return false;
  if (when != "auto") return std::nullopt;
  const char* no_color = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  const bool declined = (no_color != nullptr && *no_color != '\0') ||
                        (term != nullptr && std::string_view(term) == "dumb");
  return on_terminal && !declined;
}

}  // namespace kvr
