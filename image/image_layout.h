#pragma once

#include "image/image_format.h"

namespace kvr {

// The format's constants under their earlier name.
namespace image_layout = image_format;

}  // namespace kvr
