#pragma once

#include <cstdint>

#include "language/parser.h"

namespace kvr {

// Each is called by the dispatcher just after its keyword.
void parse_sensitivity(parser& p);
void parse_hysteresis(parser& p);
void parse_reversevideo(parser& p);
void parse_fixedmenu(parser& p);
void parse_position(parser& p);
void parse_menucenter(parser& p);
void parse_enablebeep(parser& p);
void parse_enablekbdint(parser& p);
void parse_novicemode(parser& p);
void parse_expertmode(parser& p);
void parse_exitmenu(parser& p);
void parse_comment(parser& p);
void parse_cursor(parser& p);
void parse_button(parser& p);
void parse_menu(parser& p);
void parse_mouse(parser& p);

// "( anchor ( column [,] row ) )", shared by the position statement and the
// position clause of a menu, which knows no "center". Leaves what is missing.
struct anchor_point {
  std::int16_t& code;
  std::int16_t& column;
  std::int16_t& row;
};
void read_position_clause(parser& p, bool center_allowed, anchor_point point);

// Reads actions up to and including the ")" that closes the owner's clause.
void read_actions(parser& p, action_list& owner);

}  // namespace kvr
