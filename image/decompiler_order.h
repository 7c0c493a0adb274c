#pragma once

// The order of a decompiled source's definition statements. A compiler lays
// out a sequence's keystroke block when the source first names it, so the
// blocks of an image tell in which order the cursor, button and menu
// statements stood: they are interleaved to bring the blocks in that order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/image_model.h"

namespace kvr {

struct definition_step {
  enum class kind { cursor, button, menu } what = kind::cursor;
  std::size_t index = 0;  // among the image's blocks of that kind
  // Cursors: the keystroke blocks that the statement brings in, in image
  // order. Those that are none of its directions' sequences come in as
  // clauses that a later clause for the same direction overrides.
  std::vector<std::uint16_t> new_keys;
};

struct definition_order {
  std::optional<std::vector<definition_step>> steps;  // every definition once
  std::string refusal;                                // when no order gives the image's blocks
};

// Statements keep their kind's order; each brings in its sequences where the
// image has them. A sequence that nothing refers to, or one that stands
// before any statement that names it could bring it in, goes into a cursor
// statement as an overridden clause, as a compiler would have laid it out.
definition_order order_definitions(const image_model::menu_image& image);

}  // namespace kvr
