/*
 * Checks the box drawing directly, and the markdown by compiling small sources and hovering over a
 * piece of text found in them.
 */
#include "lsp/hover.h"

#include <gtest/gtest.h>

namespace kvr::lsp {
namespace {

// The rows of the screen that hold the box, each cut after the box.
TEST(hover, a_menu_box_is_shown_where_it_stands_on_the_screen) {
  menu_box box;
  box.lines = {"\xDA\xC4\xC4\xBF", "\xC0\xC4\xC4\xD9"};
  box.column = 3;
  box.row = 1;
  EXPECT_EQ(menu_box_text(box),
            "   \u250c\u2500\u2500\u2510\n"
            "   \u2514\u2500\u2500\u2518\n");
  // Past the right edge the screen cuts it.
  box.column = 78;
  // The box is four cells wide, but from column 78 only its first two are left on the screen.
  const std::string cut = menu_box_text(box);
  EXPECT_EQ(cut.substr(0, cut.find('\n')), std::string(78, ' ') + "\u250c\u2500");
}

struct hovered {
  std::string markdown;
  bool found = false;
};

// Hovers at the first occurrence of the wanted text, moved on by the given number of bytes. The
// text must occur in the source, since a failed find is not handled.
hovered hover_on(std::string_view source, std::string_view what, std::size_t into = 0) {
  const document_text text(std::string(source), charset::cp437);
  const std::size_t at = source.find(what) + into;
  const std::size_t line =
      static_cast<std::size_t>(std::count(source.begin(), source.begin() + at, '\n'));
  // On the first line rfind gives npos, and adding 1 wraps it to 0, the start of the source.
  const std::size_t column = at - (source.rfind('\n', at) + 1);
  const auto shown = hover_at(text, analyze_source(text.source()), {line, column});
  return shown ? hovered{shown->markdown, true} : hovered{};
}

TEST(hover, a_menu_text_cannot_end_the_code_block) {
  // The first match is the use inside the button, so this also shows that a reference to a menu
  // label brings up its box.
  const std::string shown =
      hover_on("m: menu(item('a```b', keys('x')))\nb: button(menu(m))\nmouse(left(b))\n", "m)")
          .markdown;
  EXPECT_NE(shown.find("\n\n````text\n"), std::string::npos) << shown;
  EXPECT_TRUE(shown.ends_with("\u2518\n````\n")) << shown;
}

// The code 99999 less 65536 is 34463, or 869Fh, which splits into the two bytes expected below.
TEST(hover, other_labels_and_keys_say_what_they_are) {
  constexpr std::string_view source =
      "c: cursor(up([UP]) down([&d99999]))\nmouse(cursor(c) left(x))\n";
  EXPECT_EQ(hover_on(source, "c)").markdown, "**cursor** label `c`\n");
  EXPECT_EQ(hover_on(source, "x)").markdown, "**button** label `x`, not defined\n");
  EXPECT_EQ(hover_on(source, "UP", 1).markdown,
            "`[UP]` Up arrow: scan code 48h, character code 00h\n");
  // The compiler keeps 16 bits of a code.
  EXPECT_EQ(hover_on(source, "&d", 3).markdown,
            "`[&d99999]` a key by its code: scan code 86h, character code 9Fh\n");
  EXPECT_FALSE(hover_on(source, "cursor(up").found);
  // The place is inside brackets, but the name is not in the key table, so no code is found and
  // nothing is shown.
  EXPECT_FALSE(hover_on("b: button(keys([nokey]))", "nokey").found);
}

}  // namespace
}  // namespace kvr::lsp
