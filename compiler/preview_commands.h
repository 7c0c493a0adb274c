#pragma once

#include <ostream>
#include <span>
#include <string>

namespace kvr {

// kvr --preview [--color=WHEN] FILE: every menu of a menu source or menu
// program as the 80 x 25 screen the driver would show, a heading line above
// each. WHEN is auto (colour only when `out` is standard output on a
// terminal), always or never.
int run_preview(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// kvr --preview-png DIR FILE: the same screens as DIR/menu-1.png,
// DIR/menu-2.png...; DIR is created when missing.
int run_preview_png(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace kvr
