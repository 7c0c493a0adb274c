#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace kvr {

enum class frame_style { top, item, bottom };

// Fills `line` with a menu line of its length: the border of `style` with
// `text`, if any, centred in it between two blanks. A line is never shorter
// than one character.
void frame_line(std::span<char> line, std::optional<std::string_view> text, frame_style style);

}  // namespace kvr
