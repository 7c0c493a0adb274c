#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "image/image_model.h"

namespace kvr {

struct decompiled_source {
  std::optional<std::string> source;  // compiles back to the identical image
  std::string refusal;                // when no source can: which block, and why
};

struct decompile_options {
  // Quoted texts in UTF-8 rather than in the image's code page 437 bytes.
  bool utf8_texts = false;
};

// Writes a menu source for `image`, beginning with a remark that names
// `origin`. Global options appear only where they differ from the defaults,
// labels only where a definition is referred to.
// Keystroke codes as a source writes them inside "keys( )": a run of
// printable characters as one quoted text ("/WIC"), any other code by its
// key name ([pgdn]) or, without one, by its number ([&h1C0D]).
std::string keystrokes_as_written(std::span<const std::uint16_t> codes);

decompiled_source decompile(const image_model::menu_image& image, std::string_view origin,
                            decompile_options options = {});

}  // namespace kvr
