#include "lsp/cursor_context.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// What the place of the "|" in `marked` holds: its context, and the word
// written before it on its line.
struct seen_context {
  place_kind kind;
  std::string word;
};

seen_context context_at_bar(std::string source) {
  const std::size_t offset = source.find('|');
  source.erase(offset, 1);
  const std::size_t line_start = offset == 0 ? 0 : source.rfind('\n', offset - 1) + 1;
  const auto line =
      static_cast<std::size_t>(std::count(source.begin(), source.begin() + offset, '\n'));
  const byte_place place{line, offset - line_start};
  const cursor_context context = context_at(source, place);
  if (context.word_start > place.column) return {context.kind, "(a word after the place)"};
  return {context.kind,
          source.substr(line_start + context.word_start, place.column - context.word_start)};
}

class cursor_contexts : public testing::TestWithParam<context_case> {};

TEST_P(cursor_contexts, name_what_may_stand_at_the_place) {
  const seen_context seen = context_at_bar(GetParam().source);
  EXPECT_EQ(seen.kind, GetParam().kind) << GetParam().source;
  EXPECT_EQ(seen.word, GetParam().word) << GetParam().source;
}

// The compiler reads a line longer than 254 bytes as several, each on its
// own, stops reading a line's quoted text at a NUL, and sees only 7 bits of
// a character outside quoted text: so does completion.
TEST(cursor_context, sees_the_source_as_the_compiler_reads_it) {
  using namespace std::string_literals;
  const std::string remark_piece = ";" + std::string(253, 'x');
  const struct {
    std::string source;
    place_kind kind;
  } cases[] = {
      {remark_piece + "menu(|", place_kind::menu_clause},
      {"menu(title('" + std::string(300, 'a') + "') item(|", place_kind::nothing},
      {"menu(title('a\0') item(|"s, place_kind::nothing},
      {"menu(title('a') item(|"s, place_kind::action},
      // A quote with its high bit set opens quoted text as "'" does, and
      // after a closing "'" the two read as one doubled quote.
      {"''\xA7"
       "button(|",
       place_kind::nothing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(context_at_bar(c.source).kind, c.kind) << c.source;
  }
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
