#include "host/utf8_locale.h"

#include <langinfo.h>

#include <clocale>
#include <string>

namespace kvr {

bool utf8_locale() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  // A locale that is not installed leaves the current one, which is "C"
  // unless the program chose another.
  std::setlocale(LC_CTYPE, "");
  const std::string codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, previous.c_str());
  return codeset == "UTF-8";
}

}  // namespace kvr
