#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "language/parser.h"
#include "language/report_notes.h"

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

// The clauses of one kind of definition, and the look-up of a word among them.
template <typename Record>
struct clause_table {
  std::span<const clause_keyword<Record>> clauses;
  // The index of the clause whose keyword is `word`, or -1.
  int (*find)(std::string_view word);
  // What a note says before listing the clauses: "a menu takes".
  text_view takes;

  auto begin() const { return clauses.begin(); }
  auto end() const { return clauses.end(); }
};

// The statement whose keyword is `word`; null for none. No statement keyword
// can be a label.
const statement_keyword* find_statement(std::string_view word);
// Every statement, in the order of the language's description.
extern const std::span<const statement_keyword> statement_table;
// After "Invalid statement" at the scanner's position: what was found and
// what begins a statement, or, when no statement came before the end of the
// source, that the source defines nothing.
void note_invalid_statement(parser& p, bool statement_read);

extern const clause_table<menu_definition> menu_clauses;
extern const clause_table<cursor_definition> cursor_clauses;
extern const clause_table<action_list> action_clauses;

// Reads the clause at the position into `record`. False after a word that no
// row of `table` holds: that is reported as `invalid_message` and skipped.
template <typename Record>
bool read_clause(parser& p, const clause_table<Record>& table, Record& record,
                 text_view invalid_message) {
  const std::string_view word = p.scan.peek_word();
  const int found = table.find(word);
  if (found < 0) {
    p.error_at_cursor(invalid_message);
    if constexpr (notes_built) {
      const table_words<clause_keyword<Record>> words(table.clauses,
                                                      &clause_keyword<Record>::keyword);
      note_expected(p, {table.takes, words});
    }
    p.scan.skip_item();
    return false;
  }
  p.scan.advance(word.size());
  const clause_keyword<Record>& clause = table.clauses[static_cast<std::size_t>(found)];
  if (clause.begins_statement) p.scan.begin_statement();
  clause.read(p, record);
  return true;
}

}  // namespace kvr
