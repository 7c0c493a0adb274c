#pragma once

#include <iostream>
#include <istream>
#include <ostream>
#include <span>
#include <string>

namespace kvr {

// Exit statuses of the compiler.
inline constexpr int exit_generated = 0;
inline constexpr int exit_not_generated = 1;
inline constexpr int exit_usage = 2;  // the command line cannot be used; nothing was done
inline constexpr int exit_out_of_memory = 10;

// The whole run of the menu compiler for the given arguments (the program's
// own name excluded). `in` answers the prompt for a source name; `out` and
// `err` stand for standard output and standard error.
int run_kvr(std::span<const std::string> args, std::istream& in, std::ostream& out,
            std::ostream& err = std::cerr);

}  // namespace kvr
