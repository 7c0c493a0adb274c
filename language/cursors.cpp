// The cursor statement: which keystrokes mouse movement sends.
#include "language/keystrokes.h"
#include "language/keyword_tables.h"
#include "language/labels.h"
#include "language/statement_parsers.h"

namespace kvr {

namespace {

// A number that does not read is reported and leaves its field as it was, 0 in a new cursor;
// reading then goes on to the second axis. A missing comma is not reported here.
void read_axis_pair(parser& p, std::int16_t& x, std::int16_t& y, text_view x_missing,
                    text_view y_missing) {
  p.scan.open_group();
  if (const auto number = p.scan.read_number()) {
    x = *number;
  } else {
    p.error_at_cursor(x_missing);
  }
  p.scan.accept_literal(",");
  if (const auto number = p.scan.read_number()) {
    y = *number;
  } else {
    p.error_at_cursor(y_missing);
  }
  p.scan.close_group();
}

// A value left at 0 takes the option block's value as it stands now, or the
// option's default when that is 0 too.
void fill_in(std::int16_t& value, const option_block& options, option_word word) {
  // A written 0 counts as not given: an x hysteresis of 0 with its option at 0 ends as 2.
  if (value == 0) value = static_cast<std::int16_t>(options[word]);
  if (value == 0) value = static_cast<std::int16_t>(default_options[word]);
}

}  // namespace

// A repeated clause replaces the earlier pointer. Equal sequences share one record, so it must not
// be changed through a cursor.
void read_cursor_left(parser& p, cursor_definition& cursor) { cursor.left = read_keystrokes(p); }
void read_cursor_right(parser& p, cursor_definition& cursor) { cursor.right = read_keystrokes(p); }
void read_cursor_up(parser& p, cursor_definition& cursor) { cursor.up = read_keystrokes(p); }
void read_cursor_down(parser& p, cursor_definition& cursor) { cursor.down = read_keystrokes(p); }

void read_cursor_sensitivity(parser& p, cursor_definition& cursor) {
  read_axis_pair(p, cursor.x_sensitivity, cursor.y_sensitivity, "Invalid x sensitivity",
                 "Invalid y sensitivity");
}

void read_cursor_hysteresis(parser& p, cursor_definition& cursor) {
  read_axis_pair(p, cursor.x_hysteresis, cursor.y_hysteresis, "Invalid x hysteresis",
                 "Invalid y hysteresis");
}

void parse_cursor(parser& p) {
  cursor_definition* made = p.defs.cursors.add();
  // Without a record the statement's clauses stay unread and the pending label is not taken.
  if (!made) return;
  cursor_definition& cursor = *made;
  cursor.label = take_pending_label(p, label_kind::cursor, "Unlabeled Cursor definition");
  p.scan.open_group();
  read_list(p, [&] { return read_clause(p, cursor_clauses, cursor, "Invalid Cursor definition"); });
  p.scan.close_group();
  const option_block& options = p.defs.options;
  // This waits until the clauses are read, since 0 is what marks a value as not given.
  fill_in(cursor.x_sensitivity, options, x_sensitivity);
  fill_in(cursor.y_sensitivity, options, y_sensitivity);
  fill_in(cursor.x_hysteresis, options, x_hysteresis);
  fill_in(cursor.y_hysteresis, options, y_hysteresis);
  // No 0 is left here, as the default is 2, so only negative values are caught: 0 and -3 with both
  // options at 0 become 2 and -3, which is reported. The cursor stays in the list.
  if (cursor.x_hysteresis < 1 || cursor.y_hysteresis < 1) {
    p.error_at_cursor("Hysteresis values must be greater than 0");
  }
}

}  // namespace kvr
