#pragma once

#include <iostream>
#include <istream>
#include <ostream>
#include <span>
#include <string>

#include "compiler/exit_status.h"

namespace kvr {

// The whole run of the menu compiler for the given arguments (the program's
// own name excluded). `in` answers the prompt for a source name; `out` and
// `err` stand for standard output and standard error.
int run_kvr(std::span<const std::string> args, std::istream& in, std::ostream& out,
            std::ostream& err = std::cerr);

}  // namespace kvr
