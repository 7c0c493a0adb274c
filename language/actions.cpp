// The actions of buttons and menu items.
#include "language/clause_tables.h"
#include "language/keystrokes.h"
#include "language/keyword_tables.h"
#include "language/labels.h"
#include "language/statement_parsers.h"

namespace kvr {

namespace {

// The action exists, counted, before its target is read, so a faulty target
// still leaves it in the list.
action& new_action(action_list& owner, action_kind kind) {
  action& created = owner.actions.emplace_back();
  created.kind = kind;
  return created;
}

void set_label_target(action& target_of, label_entry* label) {
  if (label) target_of.target = label;
}

void read_label_action(parser& p, action_list& owner, action_kind kind, label_kind target_kind) {
  action& created = new_action(owner, kind);
  p.scan.expect_literal("(");
  set_label_target(created, reference_label(p, target_kind));
}

}  // namespace

void read_keys_action(parser& p, action_list& owner) {
  action& created = new_action(owner, action_kind::keys);
  created.target = read_keystrokes(p);
}

void read_menu_action(parser& p, action_list& owner) {
  read_label_action(p, owner, action_kind::menu, label_kind::menu);
}

void read_cursor_action(parser& p, action_list& owner) {
  read_label_action(p, owner, action_kind::cursor, label_kind::cursor);
}

void read_button_action(parser& p, action_list& owner) {
  action& created = new_action(owner, action_kind::button);
  p.scan.expect_literal("(");
  for (const combination_keyword& combination : combination_keywords) {
    if (p.scan.accept_keyword(combination.keyword)) {
      created.combination = static_cast<std::uint8_t>(2 * combination.mask);
      p.scan.expect_literal("=");
      break;
    }
  }
  set_label_target(created, reference_label(p, label_kind::button));
}

void read_actions(parser& p, action_list& owner) {
  read_list(p, [&] { return read_clause(p, action_clauses, owner, "Invalid Action definition"); });
  p.scan.expect_literal(")");
}

}  // namespace kvr
