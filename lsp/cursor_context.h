#pragma once

// What may be written at a place of a source: a statement, a clause of a
// given statement, a label of a given kind, a key name. Read from the items
// before the place alone, as the compiler's scanner reads them, so it answers
// for sources that do not compile.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lsp/document_text.h"

namespace kvr::lsp {

enum class place_kind : std::uint8_t {
  nothing,        // in a remark or quoted text, or where no word of the language stands
  statement,      // where a statement may begin
  menu_clause,    // inside a menu statement
  cursor_clause,  // inside a cursor statement
  action,         // inside a button statement or a menu item
  mouse_entry,    // inside the mouse statement
  menu_label,     // "menu (" as an action
  cursor_label,   // "cursor (" as an action or mouse entry
  button_label,   // a mouse entry of a button combination, or after "=" in "button ("
  button_action,  // "button (" as an action: a combination or a button label
  flag,           // the answer of a yes/no option
  anchor,         // the anchor of the position statement
  menu_anchor,    // the anchor of a menu's position clause, which knows no "center"
  key_name,       // between "[" and "]" in a keystroke sequence
};

struct cursor_context {
  place_kind kind = place_kind::nothing;
  // The column where the word being written at the place begins: a name's
  // first byte, or for a key name the byte after "[".
  std::size_t word_start = 0;
};

// The context at `place` of `source`, the compiler's bytes.
cursor_context context_at(std::string_view source, byte_place place);

}  // namespace kvr::lsp
