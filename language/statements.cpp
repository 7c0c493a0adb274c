#include "language/statements.h"

#include "language/keyword_tables.h"
#include "language/labels.h"

namespace kvr {

namespace {

// The bookkeeping every statement shares: the reports of the statement begin
// at its keyword, and the table says what becomes of a pending label.
void run_statement(parser& p, const statement_keyword& statement) {
  p.scan.begin_statement();
  if (statement.label_use == pending_label_use::dropped) p.defs.pending_label = nullptr;
  statement.parse(p);
  if (statement.label_use == pending_label_use::defined) p.defs.pending_label = nullptr;
}

}  // namespace

void set_defaults(definition_state& defs) {
  defs.options = default_options;
  defs.exit_text = store_text(defs.memory, default_exit_text);
}

// The word at the position is read once: a statement keyword, or else the
// name of a label prefix when ":" follows it directly.
bool dispatch_statement(parser& p) {
  for (;;) {
    if (p.scan.current_char() == 0 && p.scan.end_of_source()) return false;
    const std::string_view word = p.scan.peek_word();
    if (const statement_keyword* statement = find_statement(word)) {
      p.scan.advance(word.size());
      run_statement(p, *statement);
      return true;
    }
    if (word.empty() || !is_name_start(static_cast<unsigned char>(word[0])) ||
        p.scan.rest()[word.size()] != ':') {
      return false;
    }
    take_label_prefix(p);
  }
}

void check_options(parser& p) {
  const option_block& options = p.defs.options;
  if (options[expert_mode] == 1 && options[novice_mode] == 1) {
    p.error_at_cursor("Expert and Novice modes cannot both be enabled");
  }
  if (options[menu_position] != 0) {
    const auto row = static_cast<std::int16_t>(options[menu_row]);
    const auto column = static_cast<std::int16_t>(options[menu_column]);
    if (row > 25 || row < 0) {
      p.error_at_cursor("MenuCenter Row coordinate out of range");
      p.report.note(nullptr, "the row is %d; it must be 0 to 25", {row});
    }
    if (column > 80 || column < 0) {
      p.error_at_cursor("MenuCenter Column coordinate out of range");
      p.report.note(nullptr, "the column is %d; it must be 0 to 80", {column});
    }
  }
}

void check_definitions(parser& p) {
  check_options(p);
  check_labels(p);
}

void ensure_comment(definition_state& defs) {
  if (defs.comments.empty()) defs.comments.add();
}

}  // namespace kvr
