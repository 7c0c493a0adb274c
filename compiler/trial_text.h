#pragma once

// What kvr --try says about a trial, in the script's output and on the
// terminal's status line alike.

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/preview_commands.h"

namespace kvr {

// The cursor definition at `offset` in the image: the source's label
// ("arrows"), else its place among the image's cursors ("cursor 2 of 3"),
// "none" for 0.
std::string cursor_name(const loaded_menus& menus, std::uint16_t offset);

// The last `width` characters of a line of printable ASCII, beginning with
// "..." when the line is cut.
std::string line_tail(std::string_view line, std::size_t width);

}  // namespace kvr
