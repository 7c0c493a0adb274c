#pragma once

// kvr --try on the terminal: the 80 x 25 screen in the terminal's alternate
// screen, the terminal's mouse (xterm's all-motion reports in SGR form) as
// the serial mouse, the keyboard as the PC's, and two status lines below.
// The terminal is put back as it was however the run ends: by q or Ctrl-C,
// by SIGINT, SIGTERM or SIGHUP (after which kvr ends by that signal), or by
// an error.

#include <optional>
#include <ostream>
#include <string>

#include "compiler/command_line.h"
#include "compiler/preview_commands.h"

namespace kvr {

// Why standard input and output cannot hold a trial: not a terminal, a
// terminal that reports no mouse (TERM unset, "dumb", the Linux console),
// or one smaller than the screen and its status lines. Nothing when they can.
std::optional<std::string> terminal_refusal();

int run_on_terminal(const loaded_menus& menus, const mickey_scale& scale, bool colored,
                    std::ostream& err);

}  // namespace kvr
