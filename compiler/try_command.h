#pragma once

// kvr --try FILE: a menu source or menu program run by the driver core on
// the host, driven by the terminal's mouse and keyboard or, with
// --events SCRIPT, by a script of events, whose output is text.

#include <istream>
#include <ostream>

#include "compiler/command_line.h"

namespace kvr {

// `in` is the script for "--events -"; `colored` whether the scripted
// screens are coloured for a terminal.
int run_try(const command_line& command, bool colored, std::istream& in, std::ostream& out,
            std::ostream& err);

}  // namespace kvr
