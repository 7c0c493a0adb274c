#include "language/statements.h"

#include "language/keyword_tables.h"
#include "language/labels.h"

namespace kvr {

namespace {

// The bookkeeping every statement shares: the reports of the statement begin
// at its keyword, and the table says what becomes of a pending label.
void run_statement(parser& p, const statement_keyword& statement) {
  p.report.begin_statement(p.scan.cursor());
  if (statement.label_use == pending_label_use::dropped) p.defs.pending_label = nullptr;
  statement.parse(p);
  if (statement.label_use == pending_label_use::defined) p.defs.pending_label = nullptr;
}

}  // namespace

void set_defaults(definition_state& defs) {
  defs.options = {};
  defs.options[image_marker] = 0xF1F1;
  defs.options[image_version] = 0x0203;
  defs.options[x_sensitivity] = 10;
  defs.options[y_sensitivity] = 10;
  defs.options[x_hysteresis] = 2;
  defs.options[y_hysteresis] = 2;
  defs.options[reverse_video] = 1;
}

bool dispatch_statement(parser& p) {
  for (;;) {
    if (p.scan.current_char() == 0 && p.scan.end_of_source()) return false;
    for (const statement_keyword& statement : statement_table) {
      if (p.scan.accept_keyword(statement.keyword)) {
        run_statement(p, statement);
        return true;
      }
    }
    const auto name = p.scan.peek_name();
    if (!name || name->second != ':') return false;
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
    if (row > 25 || row < 0) p.error_at_cursor("MenuCenter Row coordinate out of range");
    if (column > 80 || column < 0) {
      p.error_at_cursor("MenuCenter Column coordinate out of range");
    }
  }
}

void check_definitions(parser& p) {
  check_options(p);
  check_labels(p);
}

void ensure_comment(definition_state& defs) {
  if (defs.comments.empty()) defs.comments.emplace_back();
}

}  // namespace kvr
