// The words of the language's statements and clauses, each with its reader.
#include "language/keyword_tables.h"

#include <array>

#include "language/keywords.h"
#include "language/statement_parsers.h"
#include "language/word_index.h"

namespace kvr {

namespace {

using enum pending_label_use;

// Each row pairs a keyword with what becomes of a label written before it and with the statement's
// reader. The array size must equal the number of rows: a larger one would compile and leave a row
// with an empty keyword and a null reader.
constexpr std::array<statement_keyword, 16> statement_list{{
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
// A hit is a row number in statement_list, so the index is only meaningful together with that same
// list.
constexpr word_index<statement_list, &statement_keyword::keyword> statement_index;

// Only "item" sets begins_statement, so read_clause restarts error reporting before each item, and
// a fault in one item does not silence reports about the next.
constexpr std::array<clause_keyword<menu_definition>, 5> menu_clause_list{{
    {menu_clause_words::title, read_menu_title},
    {menu_clause_words::footer, read_menu_footer},
    {menu_clause_words::item, read_menu_item, true},
    {menu_clause_words::width, read_menu_width},
    {menu_clause_words::position, read_menu_position},
}};
constexpr word_index<menu_clause_list, &clause_keyword<menu_definition>::keyword> menu_clause_index;

// "sensitivity" and "hysteresis" are statement keywords too; the table being searched decides
// which reader runs, and these rows fill a cursor's record.
constexpr std::array<clause_keyword<cursor_definition>, 6> cursor_clause_list{{
    {cursor_clause_words::left, read_cursor_left},
    {cursor_clause_words::right, read_cursor_right},
    {cursor_clause_words::up, read_cursor_up},
    {cursor_clause_words::down, read_cursor_down},
    {cursor_clause_words::sensitivity, read_cursor_sensitivity},
    {cursor_clause_words::hysteresis, read_cursor_hysteresis},
}};
constexpr word_index<cursor_clause_list, &clause_keyword<cursor_definition>::keyword>
    cursor_clause_index;

constexpr std::array<clause_keyword<action_list>, 4> action_clause_list{{
    {action_clause_words::keys, read_keys_action},
    {action_clause_words::menu, read_menu_action},
    {action_clause_words::cursor, read_cursor_action},
    {action_clause_words::button, read_button_action},
}};
constexpr word_index<action_clause_list, &clause_keyword<action_list>::keyword> action_clause_index;

}  // namespace

// The result points into a constant static array, so it stays valid and the caller must not free
// it.
const statement_keyword* find_statement(std::string_view word) {
  const int found = statement_index.find(word);
  // The sign is tested before the cast, because -1 as a size_t would become a huge index.
  return found < 0 ? nullptr : &statement_list[static_cast<std::size_t>(found)];
}

const std::span<const statement_keyword> statement_table{statement_list};

// The list and the index must belong together, since read_clause uses the number found as a
// position in the list: "item" gives 2, hence read_menu_item. The lambda captures nothing, which
// lets it convert to the plain function pointer in clause_table.
const clause_table<menu_definition> menu_clauses{
    menu_clause_list, [](std::string_view word) { return menu_clause_index.find(word); },
    "a menu takes"};
const clause_table<cursor_definition> cursor_clauses{
    cursor_clause_list, [](std::string_view word) { return cursor_clause_index.find(word); },
    "a cursor takes"};
const clause_table<action_list> action_clauses{
    action_clause_list, [](std::string_view word) { return action_clause_index.find(word); },
    "the actions of an item or a button are"};

void note_invalid_statement(parser& p, bool statement_read) {
  if (!p.report.notes_wanted()) return;
  // A pending label means the source held at least a label, so that case gets the list of expected
  // words instead.
  if (!statement_read && p.scan.end_of_source() && p.scan.current_char() == 0 &&
      !p.defs.pending_label) {
    p.report.note(nullptr, "the source holds no statement: it defines nothing");
    return;
  }
  // The words come from the table itself, so a new row also appears in the note.
  const table_words<statement_keyword> words(statement_table, &statement_keyword::keyword);
  note_expected(p, {"a statement begins with", words, "a label and ':'"});
}

}  // namespace kvr
