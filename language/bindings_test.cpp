// Cursor, button and mouse statements.
#include <gtest/gtest.h>

#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

TEST(Cursor, ValuesFallBackToOptionsThenDefaults) {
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
  EXPECT_EQ(b.y_hysteresis, 2);
  const auto& c = t.defs().cursors[2];
  EXPECT_EQ(c.x_hysteresis, 1);
  EXPECT_EQ(c.y_hysteresis, 7);
  EXPECT_EQ(c.x_sensitivity, 10);
  EXPECT_EQ(c.up->codes, std::vector<std::uint16_t>{0x1E61});
  EXPECT_EQ(c.left->codes, std::vector<std::uint16_t>{0x4B00});
  EXPECT_EQ(c.down, &t.defs().keystroke_sequences[1]);
}

TEST(Bindings, Faults) {
  struct row {
    const char* source;
    const char* message;
  };
  const row rows[] = {
      {"c: cursor (hysteresis (-1 2)) mouse(cursor(c))",
       "Hysteresis values must be greater than 0"},
      {"c: cursor (sensitivity ( , 2)) mouse(cursor(c))", "Invalid x sensitivity"},
      {"c: cursor (sensitivity (1 )) mouse(cursor(c))", "Invalid y sensitivity"},
      {"c: cursor (hysteresis ( )) mouse(cursor(c))", "Invalid x hysteresis"},
      {"c: cursor (speed (1 1)) mouse(cursor(c))", "Invalid Cursor definition"},
      {"cursor ()", "****** Warning: Unlabeled Cursor definition"},
      {"button ()", "****** Warning: Unlabeled Button definition"},
      {"b: button (type(x)) mouse(left(b))", "Invalid Action definition"},
      {"b: button (button(left b)) mouse(left(b))", "Missing required ="},
      {"b: button () mouse (both(b))", "Invalid Mouse definition"},
      {"mouse ()", "No entries specified for Mouse definition"},
      {"m: menu(item('a')) mouse (left(m))", "Label references different items"},
      {"mouse (left(m)) m: menu(item('a'))", "Label definition different from reference"},
      {"c: cursor () mouse (cursor(c)) mouse (cursor(c))",
       "****** Warning: Mouse definition already specified"},
  };
  for (const row& r : rows) {
    test_compilation t(r.source);
    EXPECT_NE(t.output().find(r.message), std::string::npos) << r.source << "\n" << t.output();
  }
}

TEST(Buttons, ActionsInSourceOrder) {
  test_compilation t(
      "c: cursor () m: menu (item('x')) "
      "b: button (keys('a') menu(m), cursor(c) button(b) button(leftmiddle = b)) "
      "mouse (left(b) leftmiddleright(b) cursor(c))");
  ASSERT_EQ(t.errors(), 0) << t.output();
  const auto& actions = t.defs().buttons[0].actions;
  ASSERT_EQ(actions.size(), 5u);
  EXPECT_EQ(actions[0].kind, action_kind::keys);
  EXPECT_EQ(actions[1].kind, action_kind::menu);
  EXPECT_EQ(actions[2].kind, action_kind::cursor);
  EXPECT_EQ(actions[3].combination, 0);
  EXPECT_EQ(actions[4].combination, 12);
  EXPECT_EQ(std::get<label_entry*>(actions[4].target)->name, "b");
  const mouse_definition& mouse = *t.defs().mouse;
  EXPECT_EQ(mouse.entries[4], mouse.entries[7]);
  EXPECT_EQ(mouse.entries[1], nullptr);
}

TEST(Buttons, ActionWithoutLabelStaysInTheList) {
  test_compilation t("b: button (menu()) mouse(left(b))");
  ASSERT_EQ(t.defs().buttons[0].actions.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(t.defs().buttons[0].actions[0].target));
  EXPECT_NE(t.output().find("Required label not found"), std::string::npos);
}

TEST(Mouse, SecondDefinitionReplacesTheFirstButReferencesCount) {
  test_compilation t("c: cursor () d: cursor () mouse (cursor(c)) mouse (cursor(d))");
  EXPECT_EQ(t.errors(), 0) << t.output();
  EXPECT_EQ(t.warnings(), 1);
  EXPECT_EQ(t.defs().mouse->entries[0]->name, "d");
  EXPECT_EQ(t.defs().labels[0].ref_count, 1);
}

TEST(Mouse, LabelPrefixIsDropped) {
  test_compilation t("x: c: cursor () y: mouse (cursor(c))");
  EXPECT_NE(t.output().find("Label y is not defined"), std::string::npos) << t.output();
}

}  // namespace
}  // namespace kvr
