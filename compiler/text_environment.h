#pragma once

// What the user's environment asks of the text that kvr prints: the
// character set of the locale and whether to colour. Every command that
// prints code page 437 text or colours its output asks here.

#include <optional>
#include <string_view>

#include "image/code_page_437.h"

namespace kvr {

// UTF-8 when the locale's character set (LC_ALL, LC_CTYPE or LANG, as the C
// library resolves them) is UTF-8; ASCII for any other, also for a locale
// that is not installed. The program's own locale is left as it was.
text_charset locale_charset();

// --color=WHEN: "always" colours, "never" does not, and "auto" colours only
// a terminal, and not when NO_COLOR is set and not empty or TERM is "dumb".
// Nothing for another WHEN.
std::optional<bool> wants_color(std::string_view when, bool on_terminal);

}  // namespace kvr
