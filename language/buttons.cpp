// The button statement and the actions of buttons and menu items.
#include "language/clause_tables.h"
#include "language/keystrokes.h"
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

// False after an action word that is none of the four.
bool read_action(parser& p, action_list& owner) {
  scanner& scan = p.scan;
  if (scan.accept_keyword("keys")) {
    action& created = new_action(owner, action_kind::keys);
    created.target = read_keystrokes(p);
  } else if (scan.accept_keyword("menu")) {
    read_label_action(p, owner, action_kind::menu, label_kind::menu);
  } else if (scan.accept_keyword("cursor")) {
    read_label_action(p, owner, action_kind::cursor, label_kind::cursor);
  } else if (scan.accept_keyword("button")) {
    read_button_action(p, owner);
  } else {
    p.error_at_cursor("Invalid Action definition");
    scan.skip_item();
    return false;
  }
  return true;
}

}  // namespace

void read_actions(parser& p, action_list& owner) {
  read_list(p, [&] { return read_action(p, owner); });
  p.scan.expect_literal(")");
}

void parse_button(parser& p) {
  p.report.begin_statement(p.scan.cursor());
  button_definition& button = p.defs.buttons.emplace_back();
  button.label = take_pending_label(p, label_kind::button, &button, "Unlabeled Button definition");
  p.scan.expect_literal("(");
  read_actions(p, button);
}

}  // namespace kvr
