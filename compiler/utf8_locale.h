#pragma once

namespace kvr {

// True when the locale the user chose (LC_ALL, else LC_CTYPE, else LANG)
// encodes text in UTF-8, as a terminal started in that locale does.
bool utf8_locale();

}  // namespace kvr
