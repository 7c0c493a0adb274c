#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "image/image_model.h"
#include "source/source_charset.h"

namespace kvr {

// A menu program or bare image read from a file: the image as the reader
// found it, and its bytes (without the loader) as the loader copies them.
struct menu_file {
  image_model::menu_image image;
  std::vector<std::uint8_t> image_bytes;
};

// The menu program or bare image in the file `name`; nothing after a message
// on `err` when the file cannot be read or is no menu program.
std::optional<menu_file> read_menu_file(const std::string& name, std::ostream& err);

// The image alone, for the commands that show it.
std::optional<image_model::menu_image> read_menu(const std::string& name, std::ostream& err);

// kvr --dump FILE: a readable listing of a menu program or bare image.
int run_dump(const std::string& file, std::ostream& out, std::ostream& err);

// kvr --decompile FILE [-o OUT.KVR]: a menu source that compiles back to the
// same image, on `out` (no `output`, or "-") or into OUT.KVR (which replaces
// an older file whole). In the utf-8 charset its quoted texts are UTF-8.
int run_decompile(const std::string& file, const std::optional<std::string>& output,
                  source_charset charset, std::ostream& out, std::ostream& err);

}  // namespace kvr
