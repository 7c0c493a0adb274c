#pragma once

namespace kvr {

// Exit statuses of the compiler, on every platform (on DOS, its errorlevels).
inline constexpr int exit_generated = 0;
inline constexpr int exit_not_generated = 1;
inline constexpr int exit_usage = 2;  // the command line cannot be used; nothing was done
inline constexpr int exit_out_of_memory = 10;

}  // namespace kvr
