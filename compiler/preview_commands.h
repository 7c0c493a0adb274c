#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "compiler/compilation.h"
#include "image/image_model.h"

namespace kvr {

// The menus of a menu source or menu program, as --preview and --try read
// them: the image, its bytes as the loader copies them, and the label that
// the source gave each menu and each cursor definition (none for a menu
// program, which keeps no labels), in image order.
struct loaded_menus {
  image_model::menu_image image;
  std::vector<std::uint8_t> image_bytes;
  std::vector<std::optional<std::string>> menu_labels;
  std::vector<std::optional<std::string>> cursor_labels;
};

// Reads FILE: a menu program when its name ends in ".COM" (any case), else a
// menu source compiled in memory with `options`, whose reports are shown
// only when it has errors. Nothing after the messages when it cannot.
std::optional<loaded_menus> load_menus(const std::string& file, const compile_options& options,
                                       std::ostream& out, std::ostream& err);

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
