// The actions of buttons and menu items.
#include "language/clause_tables.h"
#include "language/keystrokes.h"
#include "language/keyword_tables.h"
#include "language/labels.h"
#include "language/statement_parsers.h"

namespace kvr {

namespace {

// The action exists, counted, before its target is read, so a faulty target
// still leaves it in the list. Null once memory ran out.
action* new_action(parser& p, action_kind kind) {
  action* created = p.defs.action_runs.add();
  if (created) created->kind = kind;
  return created;
}

void read_label_action(parser& p, action_kind kind, label_kind target_kind) {
  action* created = new_action(p, kind);
  if (!created) return;
  p.scan.open_group();
  created->set_target(reference_label(p, target_kind));
}

}  // namespace

// The owner's actions are one run of the definitions' action runs, which
// read_actions opens and closes; the readers only add to it.
void read_keys_action(parser& p, action_list&) {
  action* created = new_action(p, action_kind::keys);
  if (created) created->set_target(read_keystrokes(p));
}

void read_menu_action(parser& p, action_list&) {
  read_label_action(p, action_kind::menu, label_kind::menu);
}

void read_cursor_action(parser& p, action_list&) {
  read_label_action(p, action_kind::cursor, label_kind::cursor);
}

void read_button_action(parser& p, action_list&) {
  action* created = new_action(p, action_kind::button);
  if (!created) return;
  p.scan.open_group();
  const int found = p.scan.accept_word(combination_index);
  if (found != combination_index.not_found) {
    created->combination =
        static_cast<std::uint8_t>(2 * combination_keywords[static_cast<std::size_t>(found)].mask);
    p.scan.expect_literal("=");
  }
  created->set_target(reference_label(p, label_kind::button));
}

void read_actions(parser& p, action_list& owner) {
  p.defs.action_runs.begin_run();
  read_list(p, [&] { return read_clause(p, action_clauses, owner, "Invalid Action definition"); });
  const std::span<action> run = p.defs.action_runs.run();
  owner.first_action = run.data();
  owner.action_count = static_cast<std::uint32_t>(run.size());
  p.scan.close_group();
}

}  // namespace kvr
