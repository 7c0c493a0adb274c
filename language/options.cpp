// The global option statements, exitmenu and comment.
#include <optional>

#include "language/clause_tables.h"
#include "language/keystrokes.h"
#include "language/statement_parsers.h"

namespace kvr {

namespace {

// "( [n] [,] [n] )": a missing number takes the word's default.
void read_number_pair(parser& p, option_word x, option_word y) {
  p.scan.expect_literal("(");
  p.defs.options[x] = static_cast<std::uint16_t>(p.scan.read_number().value_or(default_options[x]));
  p.scan.accept_literal(",");
  p.defs.options[y] = static_cast<std::uint16_t>(p.scan.read_number().value_or(default_options[y]));
  p.scan.expect_literal(")");
}

// The flag word at the position, consumed; none when no flag word stands there.
std::optional<bool> read_flag_value(parser& p) {
  const int found = p.scan.accept_word(flag_index);
  if (found == flag_index.not_found) return std::nullopt;
  return flag_keywords[static_cast<std::size_t>(found)].value;
}

// "( yes )" sets the word to `yes_value`, "( no )" to 0.
void read_flag(parser& p, option_word word, std::uint16_t yes_value) {
  p.scan.expect_literal("(");
  if (const std::optional<bool> flag = read_flag_value(p)) {
    p.defs.options[word] = *flag ? yes_value : 0;
  } else {
    p.error_at_cursor("Invalid Flag - `Yes' or `No' expected");
  }
  p.scan.expect_literal(")");
}

void store_number(parser& p, std::int16_t& target, text_view missing_message) {
  if (const auto number = p.scan.read_number()) {
    target = *number;
  } else {
    p.error_at_cursor(missing_message);
  }
}

std::int16_t signed_word(const option_block& options, option_word word) {
  return static_cast<std::int16_t>(options[word]);
}

}  // namespace

void read_position_clause(parser& p, bool center_allowed, anchor_point point) {
  p.scan.expect_literal("(");
  const std::string_view word = p.scan.peek_word();
  const int found = anchor_index.find(word);
  const anchor_keyword* anchor =
      found == anchor_index.not_found ? nullptr : &anchor_keywords[static_cast<std::size_t>(found)];
  if (anchor && anchor->keyword == center_keyword && !center_allowed) anchor = nullptr;
  if (anchor) {
    p.scan.advance(word.size());
    point.code = anchor->code;
  } else {
    p.error_at_cursor("Invalid position keyword");
  }
  p.scan.expect_literal("(");
  store_number(p, point.column, "Invalid column position");
  p.scan.accept_literal(",");
  store_number(p, point.row, "Invalid row position");
  p.scan.expect_literal(")");
  p.scan.expect_literal(")");
}

void parse_sensitivity(parser& p) { read_number_pair(p, x_sensitivity, y_sensitivity); }

void parse_hysteresis(parser& p) {
  read_number_pair(p, x_hysteresis, y_hysteresis);
  const option_block& options = p.defs.options;
  if (signed_word(options, x_hysteresis) < 1 || signed_word(options, y_hysteresis) < 1) {
    p.error_at_cursor("Hysteresis values must be greater than 0");
  }
}

void parse_reversevideo(parser& p) { read_flag(p, reverse_video, 1); }
void parse_fixedmenu(parser& p) { read_flag(p, menu_position, anchor_center); }
void parse_enablebeep(parser& p) { read_flag(p, enable_beep, 1); }
void parse_enablekbdint(parser& p) { read_flag(p, enable_kbd_int, 1); }
void parse_novicemode(parser& p) { read_flag(p, novice_mode, 1); }
void parse_expertmode(parser& p) { read_flag(p, expert_mode, 1); }

void parse_position(parser& p) {
  option_block& options = p.defs.options;
  std::int16_t code = signed_word(options, menu_position);
  std::int16_t column = signed_word(options, menu_column);
  std::int16_t row = signed_word(options, menu_row);
  read_position_clause(p, true, {code, column, row});
  options[menu_position] = static_cast<std::uint16_t>(code);
  options[menu_column] = static_cast<std::uint16_t>(column);
  options[menu_row] = static_cast<std::uint16_t>(row);
}

void parse_menucenter(parser& p) {
  option_block& options = p.defs.options;
  std::int16_t column = signed_word(options, menu_column);
  std::int16_t row = signed_word(options, menu_row);
  p.scan.expect_literal("(");
  store_number(p, column, "No column definition");
  p.scan.accept_literal(",");
  store_number(p, row, "No row definition");
  p.scan.expect_literal(")");
  options[menu_column] = static_cast<std::uint16_t>(column);
  options[menu_row] = static_cast<std::uint16_t>(row);
}

void parse_exitmenu(parser& p) {
  p.scan.expect_literal("(");
  p.defs.exit_text = read_text(p);
  p.scan.expect_literal(")");
}

void parse_comment(parser& p) {
  p.scan.expect_literal("(");
  if (const stored_text text = read_text(p)) {
    if (comment_line* line = p.defs.comments.add()) line->text = text;
  }
  p.scan.expect_literal(")");
}

}  // namespace kvr
