#include "compiler/text_environment.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace kvr {

text_charset locale_charset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  // A locale that is not installed leaves the current one, which is "C"
  // unless the program chose another.
  std::setlocale(LC_CTYPE, "");
  const std::string codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, previous.c_str());
  return codeset == "UTF-8" ? text_charset::utf8 : text_charset::ascii;
}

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
