#pragma once

#include <ostream>
#include <span>
#include <string>

namespace kvr {

// kvr --preview [--color=WHEN] FILE: every menu of a menu source or menu
// program as the 80 x 25 screen the driver would show, a heading line above
// each, in UTF-8 or ASCII as the locale asks. WHEN is auto (colour only when
// `out` is standard output on a terminal, unless NO_COLOR or TERM=dumb says
// otherwise), always or never.
int run_preview(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// kvr --preview-png DIR FILE: the same screens as pictures in DIR, one per
// menu named by its number and label ("01-main.png", "02.png"), and
// "all.png" with every menu; DIR is created when missing.
int run_preview_png(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace kvr
