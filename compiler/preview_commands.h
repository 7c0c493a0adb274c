#pragma once

#include <ostream>
#include <string>

#include "compiler/compilation.h"

namespace kvr {

// kvr --preview FILE: every menu of a menu source or menu program as the
// 80 x 25 screen the driver would show, a heading line above each, in UTF-8
// or ASCII as the locale asks, coloured for a terminal when `colored`. A
// source is compiled with `options`; its reports are shown only when it has
// errors.
int run_preview(const std::string& file, bool colored, const compile_options& options,
                std::ostream& out, std::ostream& err);

// kvr --preview-png DIR FILE: the same screens as pictures in DIR, one per
// menu named by its number and label ("01-main.png", "02.png"), and
// "all.png" with every menu; DIR is created when missing.
int run_preview_png(const std::string& folder, const std::string& file,
                    const compile_options& options, std::ostream& out, std::ostream& err);

}  // namespace kvr
