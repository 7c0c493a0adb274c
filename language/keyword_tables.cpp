// The words of the language's statements and clauses, each with its reader.
#include "language/keyword_tables.h"

#include "language/keywords.h"
#include "language/statement_parsers.h"

namespace kvr {

using enum pending_label_use;

constexpr std::array<statement_keyword, 16> statement_table{{
    {statement_words::sensitivity, dropped, parse_sensitivity},
    {statement_words::hysteresis, dropped, parse_hysteresis},
    {statement_words::reversevideo, dropped, parse_reversevideo},
    {statement_words::fixedmenu, dropped, parse_fixedmenu},
    {statement_words::position, kept, parse_position},
    {statement_words::menucenter, dropped, parse_menucenter},
    {statement_words::enablebeep, dropped, parse_enablebeep},
    {statement_words::enablekbdint, dropped, parse_enablekbdint},
    {statement_words::novicemode, dropped, parse_novicemode},
    {statement_words::expertmode, dropped, parse_expertmode},
    {statement_words::exitmenu, dropped, parse_exitmenu},
    {statement_words::comment, dropped, parse_comment},
    {statement_words::cursor, defined, parse_cursor},
    {statement_words::button, defined, parse_button},
    {statement_words::menu, defined, parse_menu},
    {statement_words::mouse, dropped, parse_mouse},
}};

constexpr std::array<clause_keyword<menu_definition>, 5> menu_clauses{{
    {menu_clause_words::title, read_menu_title},
    {menu_clause_words::footer, read_menu_footer},
    {menu_clause_words::item, read_menu_item, true},
    {menu_clause_words::width, read_menu_width},
    {menu_clause_words::position, read_menu_position},
}};

constexpr std::array<clause_keyword<cursor_definition>, 6> cursor_clauses{{
    {cursor_clause_words::left, read_cursor_left},
    {cursor_clause_words::right, read_cursor_right},
    {cursor_clause_words::up, read_cursor_up},
    {cursor_clause_words::down, read_cursor_down},
    {cursor_clause_words::sensitivity, read_cursor_sensitivity},
    {cursor_clause_words::hysteresis, read_cursor_hysteresis},
}};

constexpr std::array<clause_keyword<action_list>, 4> action_clauses{{
    {action_clause_words::keys, read_keys_action},
    {action_clause_words::menu, read_menu_action},
    {action_clause_words::cursor, read_cursor_action},
    {action_clause_words::button, read_button_action},
}};

}  // namespace kvr
