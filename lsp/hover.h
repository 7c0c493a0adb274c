#pragma once

// What an editor shows over a place: a menu's box over its label, the key
// and its codes over a key name.

#include <optional>
#include <string>

#include "lsp/compiler_adapter.h"
#include "lsp/source_ranges.h"

namespace kvr::lsp {

struct hover_text {
  std::string markdown;  // UTF-8
  byte_range range;      // what it describes
};

std::optional<hover_text> hover_at(const document_text& text, const source_analysis& analysis,
                                   byte_place place);

// The box as the preview draws it on the screen: the screen's rows that
// hold it, without the blanks to their right.
std::string menu_box_text(const menu_box& box);

}  // namespace kvr::lsp
