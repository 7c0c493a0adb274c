#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "language/parser.h"

namespace kvr {

// What a statement does with a label prefix written in front of it.
enum class pending_label_use {
  dropped,  // an option statement: the label is forgotten
  kept,     // the position statement: the label waits for the next definition
  defined,  // a definition: the label names the record it creates
};

struct statement_keyword {
  std::string_view keyword;
  pending_label_use label_use;
  void (*parse)(parser&);
};

// A clause inside a definition and the reader of what follows its keyword.
// A clause that begins a statement ends the suppression of reports as a
// statement does, so each menu item gets its own reports.
template <typename Record>
struct clause_keyword {
  std::string_view keyword;
  void (*read)(parser&, Record&);
  bool begins_statement = false;
};

// Each table is tried in its order. No statement keyword can be a label.
extern const std::array<statement_keyword, 16> statement_table;
extern const std::array<clause_keyword<menu_definition>, 5> menu_clauses;
extern const std::array<clause_keyword<cursor_definition>, 6> cursor_clauses;
extern const std::array<clause_keyword<action_list>, 4> action_clauses;

// Reads the clause at the position into `record`. False after a word that no
// row of `table` holds: that is reported as `invalid_message` and skipped.
template <typename Record, std::size_t size>
bool read_clause(parser& p, const std::array<clause_keyword<Record>, size>& table, Record& record,
                 std::string_view invalid_message) {
  for (const clause_keyword<Record>& clause : table) {
    if (p.scan.accept_keyword(clause.keyword)) {
      if (clause.begins_statement) p.report.begin_statement(p.scan.cursor());
      clause.read(p, record);
      return true;
    }
  }
  p.error_at_cursor(invalid_message);
  p.scan.skip_item();
  return false;
}

}  // namespace kvr
