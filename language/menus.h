#pragma once

#include <optional>
#include <string>

namespace kvr {

// Limits of an 80 × 25 text screen.
inline constexpr int max_menu_width = 80;
inline constexpr int max_menu_lines = 25;

enum class frame_style { top, item, bottom };

// A menu line of exactly `width` characters: the border of `style` with
// `text`, if any, centred in it between two blanks.
std::string frame_line(const std::optional<std::string>& text, int width, frame_style style);

}  // namespace kvr
