#pragma once

#include <cstdint>
#include <span>

#include "image/image_model.h"

namespace kvr {

// Reads a bare image (it begins with the image marker) or a menu program (a
// loader of image_format::loader_length bytes, which are not looked at,
// followed by an image). Checks every relation of the format and every
// reference; on the first fault the result names its offset in `file`.
// Reads nothing outside `file` and does bounded work on any input.
image_model::read_result read_menu_program(std::span<const std::uint8_t> file);

// Reads a bare image; offsets in an error are offsets in the image.
image_model::read_result read_image(std::span<const std::uint8_t> image);

}  // namespace kvr
