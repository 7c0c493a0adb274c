#pragma once

namespace kvr {

// True when the character set of the locale the user chose (LC_ALL, else
// LC_CTYPE, else LANG, as the C library resolves them through setlocale and
// nl_langinfo) is UTF-8, as a terminal started in that locale expects. A
// locale that is not installed is the C locale, which is not. The program's
// own locale stays as it was. Every command that prints text in code page
// 437 or escapes text for a terminal asks here.
bool utf8_locale();

}  // namespace kvr
