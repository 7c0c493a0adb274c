#include "language/statements.h"

#include <gtest/gtest.h>

#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

struct option_case {
  const char* source;
  option_word word;
  int value;          // as a signed word
  const char* error;  // nullptr when the source is clean
};

TEST(OptionStatements, SetTheirWords) {
  const option_case rows[] = {
      {"sensitivity ()", x_sensitivity, 10, nullptr},
      {"sensitivity (5)", y_sensitivity, 10, nullptr},
      {"sensitivity (5)", x_sensitivity, 5, nullptr},
      {"sensitivity (-3, 0)", x_sensitivity, -3, nullptr},
      {"hysteresis (0 3)", x_hysteresis, 0, "Hysteresis values must be greater than 0"},
      {"hysteresis (-2 3)", x_hysteresis, -2, "Hysteresis values must be greater than 0"},
      {"hysteresis (4)", y_hysteresis, 2, nullptr},
      {"reversevideo (NO)", reverse_video, 0, nullptr},
      {"reversevideo (YES)", reverse_video, 1, nullptr},
      {"reversevideo (y)", reverse_video, 1, "Invalid Flag - `Yes' or `No' expected"},
      {"fixedmenu (yes)", menu_position, 10, nullptr},
      {"enablebeep (yes)", enable_beep, 1, nullptr},
      {"enablekbdint (yes)", enable_kbd_int, 1, nullptr},
      {"novicemode (yes)", novice_mode, 1, nullptr},
      {"expertmode (yes)", expert_mode, 1, nullptr},
      {"position (center (40, 12))", menu_position, 10, nullptr},
      {"position (lowerright (80 25))", menu_row, 25, nullptr},
      {"position (lowerright (80 25))", menu_position, 15, nullptr},
      {"position (middle (1 2))", menu_position, 0, "Invalid position keyword"},
      {"position (center ( , 2))", menu_column, 0, "Invalid column position"},
      {"position (center (1 ))", menu_column, 1, "Invalid row position"},
      {"menucenter (40, 30)", menu_row, 30, nullptr},
      {"menucenter ()", menu_column, 0, "No column definition"},
      {"menucenter (4)", menu_column, 4, "No row definition"},
      {"fixedmenu (yes) menucenter (40 30)", menu_row, 30,
       "MenuCenter Row coordinate out of range"},
      {"fixedmenu (yes) menucenter (81 3)", menu_row, 3,
       "MenuCenter Column coordinate out of range"},
      {"position (upperleft (3 2)) fixedmenu (no)", menu_column, 3, nullptr},
      {"expertmode (yes) novicemode (yes)", expert_mode, 1,
       "Expert and Novice modes cannot both be enabled"},
  };
  for (const option_case& r : rows) {
    test_compilation t(r.source);
    EXPECT_EQ(static_cast<std::int16_t>(t.defs().options[r.word]), r.value) << r.source;
    EXPECT_EQ(t.errors(), r.error ? 1 : 0) << r.source << "\n" << t.output();
    if (r.error) {
      EXPECT_NE(t.output().find(std::string("****** Error: ") + r.error), std::string::npos)
          << r.source << "\n"
          << t.output();
    }
  }
}

TEST(OptionStatements, DefaultsAndFixedWords) {
  test_compilation t("comment ()");
  const option_block& o = t.defs().options;
  EXPECT_EQ(o[image_marker], 0xF1F1);
  EXPECT_EQ(o[image_version], 0x0203);
  EXPECT_EQ(o[reverse_video], 1);
  EXPECT_EQ(o[x_hysteresis], 2);
  EXPECT_EQ(o[max_menu_cells], 0);
  EXPECT_TRUE(t.generated()) << t.output();
}

TEST(OptionStatements, ExitTextAndComments) {
  test_compilation t("exitmenu () comment ('one') comment () comment (\"two\")");
  EXPECT_FALSE(t.defs().exit_text);
  ASSERT_EQ(t.defs().comments.size(), 2u);
  EXPECT_EQ(t.defs().comments[1].text, "two");
}

TEST(OptionStatements, CommentLineIsEnsured) {
  test_compilation t("sensitivity ()");
  ASSERT_EQ(t.defs().comments.size(), 1u);
  EXPECT_FALSE(t.defs().comments[0].text);
}

TEST(OptionStatements, PositionKeepsAPendingLabel) {
  test_compilation kept(
      "m: position (center (40 12)) menu (item('a')) b: button(menu(m)) "
      "mouse(left(b))");
  EXPECT_EQ(kept.errors(), 0) << kept.output();
  test_compilation dropped("m: menucenter (40 12) menu (item('a'))");
  EXPECT_NE(dropped.output().find("Unlabeled Menu definition"), std::string::npos);
}

TEST(OptionStatements, EndOfSourceChecksObeyTheLastStatementsSuppression) {
  test_compilation t("expertmode (yes) novicemode (yes) sensitivity (1 1");
  EXPECT_EQ(t.errors(), 1) << t.output();
  EXPECT_NE(t.output().find("Missing required )"), std::string::npos);
}

TEST(Dispatch, UnknownStatementsAndStrayLabels) {
  test_compilation empty("");
  EXPECT_EQ(empty.output(), "****** Error: Invalid statement  ******\n");
  test_compilation only_comments("; nothing\n   \n");
  EXPECT_EQ(only_comments.errors(), 1);

  test_compilation label_at_end("comment ('x') lonely:");
  EXPECT_NE(label_at_end.output().find("Invalid statement"), std::string::npos);
  EXPECT_NE(label_at_end.output().find("Label lonely is not defined"), std::string::npos);

  test_compilation keyword_as_label("menu: cursor ()");
  EXPECT_NE(keyword_as_label.output().find("Missing required ("), std::string::npos);
}

TEST(Dispatch, ErrorsAreReportedOncePerStatementAndCompilationContinues) {
  test_compilation t(
      "sensitivity x y z\n"
      "\n"
      "\n"
      "hysteresis (1 1) bogus\n");
  EXPECT_EQ(t.errors(), 2) << t.output();
  EXPECT_EQ(t.warnings(), 1);
  EXPECT_NE(t.output().find("Compilation continued after skipping 3 lines"), std::string::npos);
  EXPECT_NE(t.output().find("   4.\thysteresis (1 1) bogus\n    \t                 ^\n"
                            "****** Error: Invalid statement  ******\n"),
            std::string::npos)
      << t.output();
}

}  // namespace
}  // namespace kvr
