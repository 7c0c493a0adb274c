#pragma once

#include <cstdint>

#include "language/parser.h"

namespace kvr {

// The readers that the keyword tables name, each called just after its
// keyword. The dispatcher has begun a statement before its parser runs and
// deals with its pending label afterwards.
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

void read_menu_title(parser& p, menu_definition& menu);
void read_menu_footer(parser& p, menu_definition& menu);
void read_menu_item(parser& p, menu_definition& menu);
void read_menu_width(parser& p, menu_definition& menu);
void read_menu_position(parser& p, menu_definition& menu);

void read_cursor_left(parser& p, cursor_definition& cursor);
void read_cursor_right(parser& p, cursor_definition& cursor);
void read_cursor_up(parser& p, cursor_definition& cursor);
void read_cursor_down(parser& p, cursor_definition& cursor);
void read_cursor_sensitivity(parser& p, cursor_definition& cursor);
void read_cursor_hysteresis(parser& p, cursor_definition& cursor);

// Each adds its action to `owner`.
void read_keys_action(parser& p, action_list& owner);
void read_menu_action(parser& p, action_list& owner);
void read_cursor_action(parser& p, action_list& owner);
void read_button_action(parser& p, action_list& owner);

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
