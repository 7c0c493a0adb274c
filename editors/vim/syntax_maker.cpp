// Fills the template of vim's syntax file for menu sources with the words of
// the language, taken from the compiler's own tables: statements, clauses,
// placements and button combinations, flag answers and key names.
// Usage: kvr_vim_syntax_maker TEMPLATE OUTPUT

#include <set>
#include <string>
#include <string_view>

#include "editors/template_filling.h"
#include "language/clause_tables.h"
#include "language/key_tables.h"
#include "language/keyword_tables.h"

namespace {

// The words, separated by blanks, each once and only when no earlier list of
// `taken` holds it (vim gives a word one highlight group).
class word_list {
 public:
  explicit word_list(std::set<std::string_view>& taken) : taken_(taken) {}

  void add(std::string_view word) {
    if (!taken_.insert(word).second) return;
    if (!text_.empty()) text_ += ' ';
    text_ += word;
  }
  template <typename Table>
  void add_keywords(const Table& table) {
    for (const auto& row : table) add(row.keyword);
  }
  const std::string& text() const { return text_; }

 private:
  std::set<std::string_view>& taken_;
  std::string text_;
};

// A key name as a vim pattern (magic) between double quotes matches it: the
// characters that are special there get a backslash.
std::string pattern_of(std::string_view name) {
  std::string pattern;
  for (const char c : name) {
    if (std::string_view("\\[].*~^$\"").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

std::string key_name_alternatives() {
  std::string alternatives;
  for (const kvr::key_name& key : kvr::key_name_table) {
    if (!alternatives.empty()) alternatives += "\\|";
    alternatives += pattern_of(key.name);
  }
  return alternatives;
}

}  // namespace

int main(int argc, char** argv) {
  // Statements first: a word that is also a clause or a placement is shown as a statement.
  std::set<std::string_view> taken;
  word_list statements(taken);
  statements.add_keywords(kvr::statement_table);
  word_list clauses(taken);
  clauses.add_keywords(kvr::menu_clauses);
  clauses.add_keywords(kvr::cursor_clauses);
  clauses.add_keywords(kvr::action_clauses);
  clauses.add(kvr::mouse_cursor_keyword);
  word_list placements(taken);
  placements.add_keywords(kvr::anchor_keywords);
  placements.add_keywords(kvr::combination_keywords);
  word_list flags(taken);
  flags.add_keywords(kvr::flag_keywords);

  return editor_files::write_filled_template(argc, argv,
                                             {{"STATEMENT_WORDS", statements.text()},
                                              {"CLAUSE_WORDS", clauses.text()},
                                              {"PLACEMENT_WORDS", placements.text()},
                                              {"FLAG_WORDS", flags.text()},
                                              {"KEY_NAMES", key_name_alternatives()}});
}
