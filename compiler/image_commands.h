#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "image/image_model.h"
#include "source/source_charset.h"

namespace kvr {

// The image of the menu program or bare image in the file `name`; nothing
// after a message on `err` when the file cannot be read or is no menu program.
std::optional<image_model::menu_image> read_menu(const std::string& name, std::ostream& err);

// kvr --dump FILE: a readable listing of a menu program or bare image.
int run_dump(const std::string& file, std::ostream& out, std::ostream& err);

// kvr --decompile FILE [-o OUT.KVR]: a menu source that compiles back to the
// same image, on `out` (no `output`, or "-") or into OUT.KVR (which replaces
// an older file whole). In the utf-8 charset its quoted texts are UTF-8.
int run_decompile(const std::string& file, const std::optional<std::string>& output,
                  source_charset charset, std::ostream& out, std::ostream& err);

}  // namespace kvr
