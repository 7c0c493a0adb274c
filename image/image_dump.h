#pragma once

#include <string>

#include "image/image_model.h"

namespace kvr {

struct dump_options {
  bool unicode = true;  // menu boxes in UTF-8; else ASCII stand-ins
};

// A readable listing of a menu image: the header words by name, each block
// with its offset, kind and fields, references with the block they reach,
// keystrokes by key name, menus drawn as boxes, the comment lines.
std::string dump_image(const image_model::menu_image& image, dump_options options = {});

}  // namespace kvr
