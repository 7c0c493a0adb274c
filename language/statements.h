#pragma once

#include "language/parser.h"

namespace kvr {

// Option block words at their defaults, before the first statement; the exit
// item's text at its default.
void set_defaults(definition_state& defs);

// Reads one statement, label prefixes included. False when no statement
// keyword stands at the position (also at the end of the source), having
// consumed nothing but blanks, line ends and label prefixes.
bool dispatch_statement(parser& p);

// After the last statement: the option checks, then the label checks.
void check_definitions(parser& p);
void check_options(parser& p);

// The image always has a comment block: a source without a comment statement
// gets one empty comment line.
void ensure_comment(definition_state& defs);

}  // namespace kvr
