#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "source/reports.h"
#include "source/source_charset.h"

namespace kvr {

// What a run of kvr does: compile a source, or one of the host's commands.
enum class kvr_command {
  compile,
  dump,
  decompile,
  preview,
  preview_png,
  try_menus,
  lsp,
  help,
  version
};

// How many mickeys the mouse counts for the pointer's move by one column and
// by one row of the terminal: kvr --try's --mickeys=X,Y.
struct mickey_scale {
  int per_column = 8;
  int per_row = 16;
};

// kvr's arguments, read by two sets of rules. Words that begin with "--"
// follow GNU's: a name from kvr's table, its value after "=" or in the next
// argument, "--" alone ending the options. Words that begin with "-" or "/"
// are the DOS compiler's options: "-l" or "/l" (any case, anything after)
// turns the listing on and any other is an unknown option that a compilation
// reports and ignores; "/" followed by another "/" is a path. "-o FILE" names
// the output. Everything else is an operand.
struct command_line {
  kvr_command command = kvr_command::compile;
  bool listing = false;
  diagnostic_format diagnostics = diagnostic_format::dos_listing;
  std::string color = "auto";  // --color=WHEN: auto, always or never
  source_charset charset = source_charset::cp437;
  bool charset_given = false;                 // --charset was given, even as the default
  std::optional<std::string> output;          // -o, --output
  std::optional<std::string> picture_folder;  // --preview-png DIR
  std::optional<std::string> events;          // --try's --events SCRIPT, "-" for standard input
  mickey_scale mickeys;
  std::vector<std::string> operands;
  std::vector<std::string> unknown_options;  // DOS words a compilation reports, in order
  // Not empty: the command line cannot be used, and this says why.
  std::string error;
};

command_line read_command_line(std::span<const std::string> args);

}  // namespace kvr
