/*
 * Works out the proposals for one place in a document and the span they replace. The context
 * reader first reduces the place to a kind and tells where the written word starts; a switch over
 * that kind then picks a keyword table, the labels of one kind or the key names. Each candidate
 * goes through one builder, which drops those that do not continue the written text, so the code
 * that feeds it does not look at prefixes. Proposals keep the order in which they are added and
 * are not sorted.
 */
#include "lsp/completion.h"

#include <algorithm>

#include "language/clause_tables.h"
#include "language/key_tables.h"
#include "language/keyword_tables.h"
#include "language/scanner.h"
#include "lsp/cursor_context.h"
#include "lsp/key_names.h"
#include "lsp/label_queries.h"

namespace kvr::lsp {

namespace {

// Holds a view of the written text and a reference to the caller's vector, so both must outlive
// it.
class completion_builder {
 public:
  completion_builder(std::string_view written, std::vector<completion_item>& items)
      : written_(written), items_(items) {}

  void add(std::string_view word, std::string detail, completion_kind kind) {
    // The whole written text has to match; with nothing written the size is 0 and every word
    // passes.
    if (match_prefix(word, written_) != written_.size()) return;
    items_.push_back({std::string(word), std::move(detail), kind});
  }

  template <typename Table>
  void add_keywords(const Table& table, std::string_view detail) {
    for (const auto& row : table) add(row.keyword, std::string(detail), completion_kind::keyword);
  }

 private:
  std::string_view written_;
  std::vector<completion_item>& items_;
};

// The label being written at the place is no proposal of its own, unless
// it stands elsewhere too.
bool only_written_at(const label_symbol& label, byte_place place) {
  for (const label_site& site : label.sites) {
    if (site.place != place) return false;
  }
  return true;
}

void add_labels(completion_builder& out, const source_analysis& analysis, label_kind kind,
                byte_place word_place) {
  for (const label_symbol& label : analysis.labels) {
    // The comparison with the label's sites works because word_place is the start of the written
    // word, not the cursor.
    if (label.kind != kind || only_written_at(label, word_place)) continue;
    std::string detail = std::string(kind_word(kind)) + " label";
    if (!is_defined(label)) detail += ", not defined";
    out.add(label.name, std::move(detail), completion_kind::label);
  }
}

void add_key_names(completion_builder& out) {
  for (const key_name& key : key_name_table) {
    out.add(key.name, key_description(key.name) + ": " + key_codes_text(key.code),
            completion_kind::key_name);
  }
}

void add_combinations(completion_builder& out) {
  for (const combination_keyword& c : combination_keywords) {
    out.add(c.keyword, "button combination", completion_kind::keyword);
  }
}

void add_anchors(completion_builder& out, bool center_allowed) {
  for (const anchor_keyword& anchor : anchor_keywords) {
    // A menu's position clause takes no bare "center", while "centerleft" and its like are still
    // offered.
    if (anchor.keyword == "center" && !center_allowed) continue;
    out.add(anchor.keyword, "anchor", completion_kind::value);
  }
}

void add_for(place_kind kind, completion_builder& out, const source_analysis& analysis,
             byte_place word_place) {
  switch (kind) {
    case place_kind::statement:
      return out.add_keywords(statement_table, "statement");
    case place_kind::menu_clause:
      return out.add_keywords(menu_clauses, "menu clause");
    case place_kind::cursor_clause:
      return out.add_keywords(cursor_clauses, "cursor clause");
    case place_kind::action:
      return out.add_keywords(action_clauses, "action");
    case place_kind::mouse_entry:
      out.add(mouse_cursor_keyword, "mouse entry: the cursor definition", completion_kind::keyword);
      return add_combinations(out);
    case place_kind::menu_label:
      return add_labels(out, analysis, label_kind::menu, word_place);
    case place_kind::cursor_label:
      return add_labels(out, analysis, label_kind::cursor, word_place);
    case place_kind::button_action:
      add_combinations(out);
      // Combinations come first, then the button labels, as both may follow "button (".
      [[fallthrough]];
    case place_kind::button_label:
      return add_labels(out, analysis, label_kind::button, word_place);
    case place_kind::flag:
      for (const flag_keyword& flag : flag_keywords) {
        out.add(flag.keyword, "flag", completion_kind::value);
      }
      return;
    case place_kind::anchor:
      return add_anchors(out, true);
    case place_kind::menu_anchor:
      return add_anchors(out, false);
    case place_kind::key_name:
      return add_key_names(out);
    case place_kind::nothing:
      return;
  }
}

}  // namespace

completion_list complete(const document_text& text, byte_place place,
                         const source_analysis& analysis) {
  const std::string_view line = text.source_line(place.line);
  // A column past the line's end could make the substr below throw; a line past the last is empty,
  // so its column becomes 0.
  place.column = std::min(place.column, line.size());
  const cursor_context context = context_at(text.source(), place);
  completion_list list;
  list.replace_from = {place.line, context.word_start};
  // In "menu(S" with the cursor at column 6 the word starts at 5, so written is "S" and the reply
  // replaces from column 5.
  const std::string_view written =
      line.substr(context.word_start, place.column - context.word_start);
  completion_builder out(written, list.items);
  add_for(context.kind, out, analysis, list.replace_from);
  return list;
}

}  // namespace kvr::lsp
