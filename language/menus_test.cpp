/*
 * Compiles menu statements and checks the sizes that parse_menu works out, along with the texts it
 * keeps and the reports it makes. The expected numbers follow from two rules: the frame adds 4
 * columns and 2 lines, and outside expert mode an exit item adds a line and its text takes part in
 * the width. The default exit text has 11 characters, so a menu with shorter texts comes out 15
 * columns wide. A change to the frame or to that text shifts the numbers in several tests at once.
 */
#include "language/menus.h"

#include <gtest/gtest.h>

#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

// Puts the clauses into a menu that a button refers to and the mouse statement uses in turn, so
// the label checks stay silent and the output holds only what the clauses cause.
std::string menu_source(const std::string& clauses, const std::string& before = "") {
  return before + "m: menu (" + clauses + ") b: button (menu(m)) mouse (left(b))";
}

// The exit text is the widest, so the width is 11 + 4 = 15. Two written items and the exit item
// give 3, and the box takes (3 + 2) * 15 = 75 cells. Only the written items appear in items().
TEST(menus, title_and_items_with_exit_item) {
  test_compilation t(menu_source("title('Menu') item('Open') item('Save as')"));
  ASSERT_EQ(t.errors(), 0) << t.output();
  const menu_definition& menu = t.defs().menus[0];
  EXPECT_EQ(menu.width, 15);
  EXPECT_EQ(menu.item_count, 3);
  EXPECT_EQ(t.defs().options[max_menu_cells], 75);
  EXPECT_EQ(menu.title, "Menu");
  ASSERT_EQ(menu.items().size(), 2u);
  EXPECT_EQ(menu.items()[0].text, "Open");
  EXPECT_EQ(menu.items()[1].text, "Save as");
  EXPECT_TRUE(menu.has_exit_item);
  EXPECT_EQ(menu.exit_text, "Exit Pop-up");
}

// Both settings act from their place in the source onward: menu a still gets the exit item, b has
// none and is 7 + 4 = 11 wide, and c has one again. An empty exitmenu clears the text but does not
// remove the item.
TEST(menus, expert_mode_and_exit_text_apply_to_later_menus) {
  test_compilation t(
      "a: menu (item('one')) expertmode (yes) b: menu (item('Save as')) expertmode (no) "
      "exitmenu () c: menu (item('x')) "
      "k: button (menu(a) menu(b) menu(c)) mouse (left(k))");
  ASSERT_EQ(t.errors(), 0) << t.output();
  EXPECT_EQ(t.defs().menus[0].item_count, 2);
  EXPECT_EQ(t.defs().menus[1].item_count, 1);
  EXPECT_EQ(t.defs().menus[1].width, 11);
  EXPECT_FALSE(t.defs().menus[1].has_exit_item);
  ASSERT_EQ(t.defs().menus[2].items().size(), 1u);
  EXPECT_TRUE(t.defs().menus[2].has_exit_item);
  EXPECT_FALSE(t.defs().menus[2].exit_text);  // the exit item has no text
}

// A width of 30 includes the frame and comes out as 30. A width of 5 is only a lower bound, and
// the 11 characters of the exit text plus 4 win over it.
TEST(menus, width_clause) {
  test_compilation wide(menu_source("width(30) item('a')"));
  EXPECT_EQ(wide.defs().menus[0].width, 30);
  test_compilation narrow(menu_source("width(5) item('abcdef')"));
  EXPECT_EQ(narrow.defs().menus[0].width, 15);  // the exit text is wider still
}

// A menu's own position accepts "centercenter" but not "center", which the global position
// statement allows. The caret stands on the refused word because it is only peeked at, and the
// output holds just this one report.
TEST(menus, own_position_clause) {
  test_compilation t(menu_source("position(centercenter (40 12)) item('a')"));
  EXPECT_EQ(t.defs().menus[0].position, 10);
  test_compilation center(menu_source("position(center (40 12)) item('a')"));
  EXPECT_EQ(center.output(),
            "   1.\tm: menu (position(center (40 12)) item('a')) b: button (menu(m)) mouse "
            "(left(b))\n"
            "    \t                  ^\n"
            "****** Error: Invalid position keyword  ******\n");
}

TEST(menus, faults) {
  struct row {
    std::string source;
    const char* report;
  };
  // The loop writes 22 items and the exit item makes 23, which with the frame fills all 25 lines.
  // The row that adds item('y') needs 26 and fails, while the check after the loop shows that 25
  // still fits.
  const std::string items23 = [] {
    std::string s;
    for (int i = 0; i < 22; ++i) s += "item('x')\n";
    return s;
  }();
  // Size faults are reported without a source line, as they are known only after the whole menu
  // has been read. The 77 letters give 77 + 4 = 81 columns, one more than the screen has.
  const row rows[] = {
      {menu_source("title('only')"),
       "\n"
       "****** Error: No items defined for Menu  ******\n"},
      {menu_source("item('" + std::string(77, 'w') + "')"),
       "\n"
       "****** Error: Menu width exceeds screen size  ******\n"},
      {menu_source(items23 + "item('y')"),
       "\n"
       "****** Error: Menu item count exceeds screen size  ******\n"},
      {menu_source("width() item('a')"),
       "   1.\tm: menu (width() item('a')) b: button (menu(m)) mouse (left(b))\n"
       "    \t               ^\n"
       "****** Error: Invalid Menu Width  ******\n"},
      {menu_source("item('a') colour(3)"),
       "   1.\tm: menu (item('a') colour(3)) b: button (menu(m)) mouse (left(b))\n"
       "    \t                   ^\n"
       "****** Error: Invalid Menu definition  ******\n"},
      {"menu (item('a'))",
       "   1.\tmenu (item('a'))\n"
       "    \t    ^\n"
       "****** Warning: Unlabeled Menu definition  ******\n"},
      {menu_source("title('a') title('b') item('c')"),
       "   1.\tm: menu (title('a') title('b') item('c')) b: button (menu(m)) mouse (left(b))\n"
       "    \t                         ^\n"
       "****** Warning: Title already defined  ******\n"},
      {menu_source("footer('a') footer('b') item('c')"),
       "   1.\tm: menu (footer('a') footer('b') item('c')) b: button (menu(m)) mouse (left(b))\n"
       "    \t                           ^\n"
       "****** Warning: Footer already defined  ******\n"},
  };
  for (const row& r : rows) {
    test_compilation t(r.source);
    EXPECT_EQ(t.output(), r.report) << r.source;
  }
  test_compilation fits(menu_source(items23));
  EXPECT_EQ(fits.errors(), 0) << fits.output();
}

// The error does not undo the definition: the width stays 32767, which is 32763 from the clause
// plus the frame, and the item is kept as well.
TEST(menus, box_wider_than_the_screen_is_refused) {
  test_compilation t(menu_source("width(32767) item('x')"));
  EXPECT_EQ(t.output(), "\n****** Error: Menu width exceeds screen size  ******\n");
  EXPECT_EQ(t.defs().menus[0].width, 32767);
  EXPECT_EQ(t.defs().menus[0].items()[0].text, "x");
}

// The first title has 18 characters and sets the width to 18 + 4 = 22, although "b" replaces it as
// the title.
TEST(menus, repeated_title_still_counts_for_width) {
  test_compilation t(menu_source("title('a long first title') title('b') item('c')"));
  EXPECT_EQ(t.defs().menus[0].width, 22);
  EXPECT_EQ(t.defs().menus[0].title, "b");
}

// An error in one item must not silence the next. Both faults lie in the same menu statement and
// on the same line, yet each gets its own report, and so the source line is printed twice.
TEST(menus, items_are_statements_for_suppression) {
  test_compilation t(menu_source("item('a' keys(x) bogus) item('b' keys([nokey]))"));
  const std::string line =
      "   1.\tm: menu (item('a' keys(x) bogus) item('b' keys([nokey]))) b: button (menu(m)) "
      "mouse (left(b))\n";
  EXPECT_EQ(t.output(), line +
                            "    \t                          ^\n"
                            "****** Error: Invalid Action definition  ******\n" +
                            line +
                            "    \t                                                     ^\n"
                            "****** Error: Invalid keyname nokey  ******\n");
}

// Menu a takes 6 lines of 15 columns, 90 cells. Menu b follows with only 4 lines, or 60 cells, and
// must not lower the value.
TEST(menus, largest_menu_sets_max_cells) {
  test_compilation t(
      "a: menu (item('x') item('y') item('z')) b: menu (item('a')) "
      "k: button (menu(a) menu(b)) mouse (left(k))");
  EXPECT_EQ(t.defs().options[max_menu_cells], 6 * 15);  // three items and the exit item
}

}  // namespace
}  // namespace kvr
