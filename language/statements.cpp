#include "language/statements.h"

#include <array>
#include <string_view>

#include "language/labels.h"
#include "language/statement_parsers.h"

namespace kvr {

namespace {

struct statement_keyword {
  std::string_view keyword;
  void (*parse)(parser&);
};

// Tried in this order, before label prefixes: none of these words can be a label.
constexpr std::array<statement_keyword, 16> statement_table{{
    {"sensitivity", parse_sensitivity},
    {"hysteresis", parse_hysteresis},
    {"reversevideo", parse_reversevideo},
    {"fixedmenu", parse_fixedmenu},
    {"position", parse_position},
    {"menucenter", parse_menucenter},
    {"enablebeep", parse_enablebeep},
    {"enablekbdint", parse_enablekbdint},
    {"novicemode", parse_novicemode},
    {"expertmode", parse_expertmode},
    {"exitmenu", parse_exitmenu},
    {"comment", parse_comment},
    {"cursor", parse_cursor},
    {"button", parse_button},
    {"menu", parse_menu},
    {"mouse", parse_mouse},
}};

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
        statement.parse(p);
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
  ensure_comment(p.defs);
}

}  // namespace kvr
