#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>

namespace kvr {

// Exit statuses of the compiler.
inline constexpr int exit_generated = 0;
inline constexpr int exit_not_generated = 1;
inline constexpr int exit_out_of_memory = 10;

// The whole run of the menu compiler for the given arguments (the program's
// own name excluded). `in` answers the prompt for a source name.
int run_kvr(std::span<const std::string> args, std::istream& in, std::ostream& out);

}  // namespace kvr
