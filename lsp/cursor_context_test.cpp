#include "lsp/cursor_context.h"

#include <gtest/gtest.h>

#include <string>

namespace kvr::lsp {
namespace {

// Each source has a "|" where the place is; the word is what stands written
// before it.
struct context_case {
  const char* source;
  place_kind kind;
  const char* word;
};

class cursor_contexts : public testing::TestWithParam<context_case> {};

TEST_P(cursor_contexts, name_what_may_stand_at_the_place) {
  std::string source = GetParam().source;
  const std::size_t offset = source.find('|');
  source.erase(offset, 1);
  const cursor_context context = context_at(source, offset);
  EXPECT_EQ(context.kind, GetParam().kind) << GetParam().source;
  EXPECT_EQ(source.substr(context.word_start, offset - context.word_start), GetParam().word)
      << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    , cursor_contexts,
    testing::Values(context_case{"|", place_kind::statement, ""},
                    context_case{"main: me|", place_kind::statement, "me"},
                    context_case{"m: menu(item('a' keys('x'))) |", place_kind::statement, ""},
                    context_case{"menu(ti|", place_kind::menu_clause, "ti"},
                    context_case{"menu (title('x')\n  |", place_kind::menu_clause, ""},
                    context_case{"m: menu(item('a', keys('x')) |", place_kind::menu_clause, ""},
                    context_case{"c: cursor(up([up]) |", place_kind::cursor_clause, ""},
                    context_case{"m: menu(item('a', |", place_kind::action, ""},
                    context_case{"b: button(k|", place_kind::action, "k"},
                    context_case{"mouse(|", place_kind::mouse_entry, ""},
                    context_case{"m: menu(item('a', menu(s|", place_kind::menu_label, "s"},
                    context_case{"M: MENU (ITEM('a', MENU (|", place_kind::menu_label, ""},
                    context_case{"b: button(keys([enter]) menu(|", place_kind::menu_label, ""},
                    context_case{"b: button(cursor(|", place_kind::cursor_label, ""},
                    context_case{"mouse(cursor(c|", place_kind::cursor_label, "c"},
                    context_case{"mouse(left(|", place_kind::button_label, ""},
                    context_case{"b: button(button(left = x|", place_kind::button_label, "x"},
                    context_case{"b: button(button(|", place_kind::button_action, ""},
                    context_case{"reversevideo(|", place_kind::flag, ""},
                    context_case{"position(c|", place_kind::anchor, "c"},
                    context_case{"m: menu(position(|", place_kind::menu_anchor, ""},
                    context_case{"c: cursor(up([pg|", place_kind::key_name, "pg"},
                    // "(" in a keystroke sequence is a key, quoted or not.
                    context_case{"b: button(keys('(' ( [a-|", place_kind::key_name, "a-"},
                    context_case{"b: button(keys('(' ( [a-x]) |", place_kind::action, ""},
                    context_case{"sensitivity(|", place_kind::nothing, ""},
                    context_case{"menu(title('it|", place_kind::nothing, ""},
                    context_case{"; menu(|", place_kind::nothing, ""},
                    context_case{"menu(title('a;''b') |", place_kind::menu_clause, ""},
                    // Quoted text ends at the line end, as the compiler reads it.
                    context_case{"menu(title('open\n) |", place_kind::menu_clause, ""},
                    context_case{"b: button(keys([up|", place_kind::key_name, "up"},
                    context_case{"frob(|", place_kind::nothing, ""}));

}  // namespace
}  // namespace kvr::lsp
