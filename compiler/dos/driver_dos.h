#pragma once

#include <string_view>

namespace kvr {

// The whole run of KVR.EXE for its command tail (what followed the program's
// name on its command line): the banner, the options, the source name (asked
// for when the tail gives none), the compilation and the summary, all on
// standard output. Returns the errorlevel: 0 when the menu program was
// written, 1 when it was not, 10 when memory ran out.
int run_kvr_dos(std::string_view command_tail);

}  // namespace kvr
