// The mouse statement: which cursor and which buttons are in force.
#include <algorithm>

#include "language/clause_tables.h"
#include "language/labels.h"
#include "language/report_notes.h"
#include "language/statement_parsers.h"

namespace kvr {

namespace {

// False after an entry word that is none of the eight.
bool read_mouse_entry(parser& p, mouse_definition& mouse) {
  // The index found selects the keyword's mask, and the mask is the slot in entries. Slot 0 holds
  // the cursor. A later entry for the same slot replaces the earlier one without a report.
  const int found = p.scan.accept_word(combination_index);
  if (found != combination_index.not_found) {
    p.scan.open_group();
    const std::uint8_t mask = combination_keywords[static_cast<std::size_t>(found)].mask;
    mouse.entries[mask] = reference_label(p, label_kind::button);
    return true;
  }
  if (p.scan.accept_keyword(mouse_cursor_keyword)) {
    p.scan.open_group();
    mouse.entries[0] = reference_label(p, label_kind::cursor);
    return true;
  }
  p.error_at_cursor("Invalid Mouse definition");
  if constexpr (notes_built) {
    const table_words<combination_keyword> words(combination_keywords,
                                                 &combination_keyword::keyword);
    note_expected(p, {"a mouse statement takes", words, mouse_cursor_keyword});
  }
  // Passes over the unknown item before the false result makes read_list give up the rest of the
  // list.
  p.scan.skip_item();
  return false;
}

}  // namespace

void parse_mouse(parser& p) {
  if (p.defs.mouse) p.warning_at_cursor("Mouse definition already specified");
  // A repeated statement only draws a warning. emplace builds a fresh definition, so the entries
  // of the earlier statement are gone and are not merged with the new ones.
  mouse_definition& mouse = p.defs.mouse.emplace();
  p.scan.open_group();
  read_list(p, [&] { return read_mouse_entry(p, mouse); });
  p.scan.close_group();
  // A slot also stays null when reference_label returns none, so a statement whose references all
  // failed counts as empty too.
  const bool empty =
      std::all_of(mouse.entries.begin(), mouse.entries.end(), [](auto* e) { return !e; });
  if (empty) p.report.report_error_plain("No entries specified for Mouse definition");
}

}  // namespace kvr
