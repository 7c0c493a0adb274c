/*
 * Judges the locale by its name in the environment, without setlocale.
 */
#include "compiler/utf8_locale.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace kvr {

bool utf8_locale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string lower;
    for (const char* c = value; *c; ++c) {
      // "en_US.UTF-8" and "en_US.utf8" both match this way.
      if (*c != '-')
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
    }
    // The first non-empty variable decides: LC_ALL=C hides LANG=en_US.UTF-8.
    return lower.find("utf8") != std::string::npos;
  }
  return false;
}

}  // namespace kvr
