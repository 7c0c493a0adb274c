#pragma once

// The screen as text: exactly 25 lines of exactly 80 characters, each cell's
// code page 437 byte as its character in UTF-8 or as its ASCII stand-in.

#include <string>

#include "image/screen_characters.h"
#include "preview/screen.h"

namespace kvr {

enum class text_color { plain, terminal };

// With `terminal`, the box is in reverse or normal video as its cells say
// and the screen around it dimmed, by the usual terminal escape sequences;
// every line ends with the attributes reset.
std::string screen_text(const screen& shown, text_color color, text_charset charset);

}  // namespace kvr
