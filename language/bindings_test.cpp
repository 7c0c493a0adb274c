// Cursor, button and mouse statements.
#include <gtest/gtest.h>

#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

// A 0 in a cursor's own clause means "not given": a takes x = 4 from the option before it and
// keeps its own y = 5. The option (0 0) then clears those values, so b gets the default of 10.
TEST(cursor, values_fall_back_to_options_then_defaults) {
  test_compilation t(
      "sensitivity (4 4) a: cursor (sensitivity (0 5)) "
      "sensitivity (0 0) b: cursor () "
      "hysteresis (3 3) c: cursor (up (a) down('b') left([left]) right([right]), hysteresis(1 7)) "
      "mouse (cursor(a) cursor(b) cursor(c))");
  ASSERT_EQ(t.errors(), 0) << t.output();
  const auto& a = t.defs().cursors[0];
  EXPECT_EQ(a.x_sensitivity, 4);
  EXPECT_EQ(a.y_sensitivity, 5);
  const auto& b = t.defs().cursors[1];
  EXPECT_EQ(b.x_sensitivity, 10);
  // The hysteresis option stands after b in the source, so b still has the default of 2: an option
  // acts only on the cursors that follow it.
  EXPECT_EQ(b.y_hysteresis, 2);
  const auto& c = t.defs().cursors[2];
  // The cursor's own clause (1 7) wins over the option (3 3).
  EXPECT_EQ(c.x_hysteresis, 1);
  EXPECT_EQ(c.y_hysteresis, 7);
  EXPECT_EQ(c.x_sensitivity, 10);
  // A code holds the scan code in its high byte and the character in its low byte: 1Eh and 61h for
  // a. The left arrow has no character, so its low byte is 0.
  EXPECT_EQ(codes_of(c.up), std::vector<std::uint16_t>{0x1E61});
  EXPECT_EQ(codes_of(c.left), std::vector<std::uint16_t>{0x4B00});
  // Sequences are stored in source order, up before down, and the cursor points into that shared
  // store; a and b, which name no keys, add none.
  EXPECT_EQ(c.down, &t.defs().keystroke_sequences[1]);
}

TEST(bindings, faults) {
  struct row {
    const char* source;
    const char* report;
  };
  // Each row is a complete source with everything the compiler prints for it. The tab puts the
  // source line and the caret line at the same column, so spaces in the expected text matter. Two
  // rows differ only in order: a menu label used where a button is wanted is reported at the
  // reference when the menu comes first, and at the definition when the mouse statement does.
  const row rows[] = {
      {"c: cursor (hysteresis (-1 2)) mouse(cursor(c))",
       "   1.\tc: cursor (hysteresis (-1 2)) mouse(cursor(c))\n"
       "    \t                             ^\n"
       "****** Error: Hysteresis values must be greater than 0  ******\n"},
      {"c: cursor (sensitivity ( , 2)) mouse(cursor(c))",
       "   1.\tc: cursor (sensitivity ( , 2)) mouse(cursor(c))\n"
       "    \t                         ^\n"
       "****** Error: Invalid x sensitivity  ******\n"},
      {"c: cursor (sensitivity (1 )) mouse(cursor(c))",
       "   1.\tc: cursor (sensitivity (1 )) mouse(cursor(c))\n"
       "    \t                          ^\n"
       "****** Error: Invalid y sensitivity  ******\n"},
      {"c: cursor (hysteresis ( )) mouse(cursor(c))",
       "   1.\tc: cursor (hysteresis ( )) mouse(cursor(c))\n"
       "    \t                        ^\n"
       "****** Error: Invalid x hysteresis  ******\n"},
      {"c: cursor (speed (1 1)) mouse(cursor(c))",
       "   1.\tc: cursor (speed (1 1)) mouse(cursor(c))\n"
       "    \t           ^\n"
       "****** Error: Invalid Cursor definition  ******\n"},
      {"cursor ()",
       "   1.\tcursor ()\n"
       "    \t      ^\n"
       "****** Warning: Unlabeled Cursor definition  ******\n"},
      {"button ()",
       "   1.\tbutton ()\n"
       "    \t      ^\n"
       "****** Warning: Unlabeled Button definition  ******\n"},
      {"b: button (type(x)) mouse(left(b))",
       "   1.\tb: button (type(x)) mouse(left(b))\n"
       "    \t           ^\n"
       "****** Error: Invalid Action definition  ******\n"},
      {"b: button (button(left b)) mouse(left(b))",
       "   1.\tb: button (button(left b)) mouse(left(b))\n"
       "    \t                       ^\n"
       "****** Error: Missing required =  ******\n"},
      // The entry in error is lost, so its label counts as unreferenced.
      {"b: button () mouse (both(b))",
       "   1.\tb: button () mouse (both(b))\n"
       "    \t                    ^\n"
       "****** Error: Invalid Mouse definition  ******\n"
       "\n"
       "****** Warning: Label b is not referenced  ******\n"},
      {"mouse ()",
       "\n"
       "****** Error: No entries specified for Mouse definition  ******\n"},
      {"m: menu(item('a')) mouse (left(m))",
       "   1.\tm: menu(item('a')) mouse (left(m))\n"
       "    \t                                ^\n"
       "****** Error: Label references different items  ******\n"},
      {"mouse (left(m)) m: menu(item('a'))",
       "   1.\tmouse (left(m)) m: menu(item('a'))\n"
       "    \t                       ^\n"
       "****** Error: Label definition different from reference  ******\n"},
      {"c: cursor () mouse (cursor(c)) mouse (cursor(c))",
       "   1.\tc: cursor () mouse (cursor(c)) mouse (cursor(c))\n"
       "    \t                                    ^\n"
       "****** Warning: Mouse definition already specified  ******\n"},
  };
  for (const row& r : rows) {
    test_compilation t(r.source);
    // The whole output is compared, so a row also fails when a further report follows the expected
    // one.
    EXPECT_EQ(t.output(), r.report) << r.source;
  }
}

// Commas between actions are optional, and a button may name itself in its own actions, as b does
// here twice.
TEST(buttons, actions_in_source_order) {
  test_compilation t(
      "c: cursor () m: menu (item('x')) "
      "b: button (keys('a') menu(m), cursor(c) button(b) button(leftmiddle = b)) "
      "mouse (left(b) leftmiddleright(b) cursor(c))");
  ASSERT_EQ(t.errors(), 0) << t.output();
  const auto actions = t.defs().buttons[0].actions();
  // Asserted rather than expected, because the lines below index the list.
  ASSERT_EQ(actions.size(), 5u);
  EXPECT_EQ(actions[0].kind, action_kind::keys);
  EXPECT_EQ(actions[1].kind, action_kind::menu);
  EXPECT_EQ(actions[2].kind, action_kind::cursor);
  // Without a combination word the action records 0.
  EXPECT_EQ(actions[3].combination, 0);
  // leftmiddle has mask 6 (left 4 + middle 2), and an action records twice the mask: 12.
  EXPECT_EQ(actions[4].combination, 12);
  ASSERT_NE(actions[4].label(), nullptr);
  EXPECT_EQ(actions[4].label()->name(), "b");
  const mouse_definition& mouse = *t.defs().mouse;
  // The entries are indexed by the plain mask, not its double: left is 4 and leftmiddleright is 7,
  // and both name b. Entry 1, right, was not given and stays null.
  EXPECT_EQ(mouse.entries[4], mouse.entries[7]);
  EXPECT_EQ(mouse.entries[1], nullptr);
}

// The action is added to the list before its label is read, so the missing label leaves an entry
// with a null target instead of shortening the list.
TEST(buttons, action_without_label_stays_in_the_list) {
  test_compilation t("b: button (menu()) mouse(left(b))");
  ASSERT_EQ(t.defs().buttons[0].actions().size(), 1u);
  EXPECT_EQ(t.defs().buttons[0].actions()[0].target(), nullptr);
  EXPECT_EQ(t.output(),
            "   1.\tb: button (menu()) mouse(left(b))\n"
            "    \t                ^\n"
            "****** Error: Required label not found  ******\n");
}

// The second mouse statement draws the one warning. Entry 0, the cursor's, then names d, yet the
// reference to c from the replaced statement stays counted, so c is not reported as unreferenced.
TEST(mouse, second_definition_replaces_the_first_but_references_count) {
  test_compilation t("c: cursor () d: cursor () mouse (cursor(c)) mouse (cursor(d))");
  EXPECT_EQ(t.errors(), 0) << t.output();
  EXPECT_EQ(t.warnings(), 1);
  EXPECT_EQ(t.defs().mouse->entries[0]->name(), "d");
  EXPECT_EQ(t.defs().labels[0].ref_count, 1);
}

// A second label prefix replaces the first; the mouse drops its prefix.
TEST(mouse, label_prefix_is_dropped) {
  // x and y each stay in the label table with neither a definition nor a reference, so both draw a
  // warning and an error. These reports carry no source line or caret. The cursor itself is
  // labelled c, which the mouse statement finds, so c draws no report.
  test_compilation t("x: c: cursor () y: mouse (cursor(c))");
  EXPECT_EQ(t.output(),
            "\n"
            "****** Warning: Label x is not referenced  ******\n"
            "\n"
            "****** Error: Label x is not defined  ******\n"
            "\n"
            "****** Warning: Label y is not referenced  ******\n"
            "\n"
            "****** Error: Label y is not defined  ******\n");
}

}  // namespace
}  // namespace kvr
