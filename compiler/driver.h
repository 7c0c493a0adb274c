#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>

#include "compiler/exit_status.h"

namespace kvr {

// The whole run of the menu compiler for the given arguments (the program's
// own name excluded). `in` answers the prompt for a source name.
int run_kvr(std::span<const std::string> args, std::istream& in, std::ostream& out);

}  // namespace kvr
