// The words of the language's statements and clauses, each with its reader.
#include "language/keyword_tables.h"

#include "language/statement_parsers.h"

namespace kvr {

using enum pending_label_use;

constexpr std::array<statement_keyword, 16> statement_table{{
    {"sensitivity", dropped, parse_sensitivity},
    {"hysteresis", dropped, parse_hysteresis},
    {"reversevideo", dropped, parse_reversevideo},
    {"fixedmenu", dropped, parse_fixedmenu},
    {"position", kept, parse_position},
    {"menucenter", dropped, parse_menucenter},
    {"enablebeep", dropped, parse_enablebeep},
    {"enablekbdint", dropped, parse_enablekbdint},
    {"novicemode", dropped, parse_novicemode},
    {"expertmode", dropped, parse_expertmode},
    {"exitmenu", dropped, parse_exitmenu},
    {"comment", dropped, parse_comment},
    {"cursor", defined, parse_cursor},
    {"button", defined, parse_button},
    {"menu", defined, parse_menu},
    {"mouse", dropped, parse_mouse},
}};

constexpr std::array<clause_keyword<menu_definition>, 5> menu_clauses{{
    {"title", read_menu_title},
    {"footer", read_menu_footer},
    {"item", read_menu_item, true},
    {"width", read_menu_width},
    {"position", read_menu_position},
}};

constexpr std::array<clause_keyword<cursor_definition>, 6> cursor_clauses{{
    {"left", read_cursor_left},
    {"right", read_cursor_right},
    {"up", read_cursor_up},
    {"down", read_cursor_down},
    {"sensitivity", read_cursor_sensitivity},
    {"hysteresis", read_cursor_hysteresis},
}};

constexpr std::array<clause_keyword<action_list>, 4> action_clauses{{
    {"keys", read_keys_action},
    {"menu", read_menu_action},
    {"cursor", read_cursor_action},
    {"button", read_button_action},
}};

}  // namespace kvr
