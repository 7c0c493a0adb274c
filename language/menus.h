#pragma once

namespace kvr {

// Limits of an 80 × 25 text screen.
inline constexpr int max_menu_width = 80;
inline constexpr int max_menu_lines = 25;

}  // namespace kvr
