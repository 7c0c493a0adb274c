/*
 * Compiles short sources with test_compilation and compares the option words, comments, labels and
 * printed reports that result. Most reports are compared as whole strings, so the order of
 * messages, the blank lines between them and the column of the caret all count. The sources go
 * through dispatch_statement one statement at a time and end in the option and label checks, whose
 * reports show no source line.
 */
#include "language/statements.h"

#include <gtest/gtest.h>

#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

// One row looks at one word, so a statement that sets two takes two rows: "sensitivity (5)" is
// listed once for x, which becomes 5, and once for y, which is 10 though not given.
struct option_case {
  const char* source;
  option_word word;
  int value;           // as a signed word
  const char* report;  // the whole report: "" when the source is clean
};

TEST(option_statements, set_their_words) {
  // An error does not undo what was read before it: "menucenter (4)" reports the missing row and
  // still leaves 4 in the column. The rejected flag in "reversevideo (y)" leaves the word at its
  // default, 1. Row 30 passes in "menucenter (40, 30)" because check_options tests the coordinates
  // only when menu_position is not 0; after "fixedmenu (yes)" has made it 10, the same row is
  // reported, being above 25.
  const option_case rows[] = {
      {"sensitivity ()", x_sensitivity, 10, ""},
      {"sensitivity (5)", y_sensitivity, 10, ""},
      {"sensitivity (5)", x_sensitivity, 5, ""},
      {"sensitivity (-3, 0)", x_sensitivity, -3, ""},
      {"hysteresis (0 3)", x_hysteresis, 0,
       "   1.\thysteresis (0 3)\n"
       "    \t                ^\n"
       "****** Error: Hysteresis values must be greater than 0  ******\n"},
      {"hysteresis (-2 3)", x_hysteresis, -2,
       "   1.\thysteresis (-2 3)\n"
       "    \t                 ^\n"
       "****** Error: Hysteresis values must be greater than 0  ******\n"},
      {"hysteresis (4)", y_hysteresis, 2, ""},
      {"reversevideo (NO)", reverse_video, 0, ""},
      {"reversevideo (YES)", reverse_video, 1, ""},
      {"reversevideo (y)", reverse_video, 1,
       "   1.\treversevideo (y)\n"
       "    \t              ^\n"
       "****** Error: Invalid Flag - `Yes' or `No' expected  ******\n"},
      {"fixedmenu (yes)", menu_position, 10, ""},
      {"enablebeep (yes)", enable_beep, 1, ""},
      {"enablekbdint (yes)", enable_kbd_int, 1, ""},
      {"novicemode (yes)", novice_mode, 1, ""},
      {"expertmode (yes)", expert_mode, 1, ""},
      {"position (center (40, 12))", menu_position, 10, ""},
      {"position (lowerright (80 25))", menu_row, 25, ""},
      {"position (lowerright (80 25))", menu_position, 15, ""},
      {"position (middle (1 2))", menu_position, 0,
       "   1.\tposition (middle (1 2))\n"
       "    \t          ^\n"
       "****** Error: Invalid position keyword  ******\n"},
      {"position (center ( , 2))", menu_column, 0,
       "   1.\tposition (center ( , 2))\n"
       "    \t                   ^\n"
       "****** Error: Invalid column position  ******\n"},
      {"position (center (1 ))", menu_column, 1,
       "   1.\tposition (center (1 ))\n"
       "    \t                    ^\n"
       "****** Error: Invalid row position  ******\n"},
      {"menucenter (40, 30)", menu_row, 30, ""},
      {"menucenter ()", menu_column, 0,
       "   1.\tmenucenter ()\n"
       "    \t            ^\n"
       "****** Error: No column definition  ******\n"},
      {"menucenter (4)", menu_column, 4,
       "   1.\tmenucenter (4)\n"
       "    \t             ^\n"
       "****** Error: No row definition  ******\n"},
      // The end-of-source checks find no line to show.
      {"fixedmenu (yes) menucenter (40 30)", menu_row, 30,
       "****** Error: MenuCenter Row coordinate out of range  ******\n"},
      {"fixedmenu (yes) menucenter (81 3)", menu_row, 3,
       "****** Error: MenuCenter Column coordinate out of range  ******\n"},
      {"position (upperleft (3 2)) fixedmenu (no)", menu_column, 3, ""},
      {"expertmode (yes) novicemode (yes)", expert_mode, 1,
       "****** Error: Expert and Novice modes cannot both be enabled  ******\n"},
  };
  for (const option_case& r : rows) {
    test_compilation t(r.source);
    // The cast lets a negative setting match: a word holding 0xFFFD reads as -3.
    EXPECT_EQ(static_cast<std::int16_t>(t.defs().options[r.word]), r.value) << r.source;
    // Any expected report stands for exactly one error, so a row whose source gives only a
    // warning, or two errors, does not fit this table.
    EXPECT_EQ(t.errors(), *r.report ? 1 : 0) << r.source;
    EXPECT_EQ(t.output(), r.report) << r.source;
  }
}

TEST(option_statements, defaults_and_fixed_words) {
  // Some statement is needed here, since an empty source is itself an error; a comment leaves the
  // option words alone.
  test_compilation t("comment ()");
  const option_block& o = t.defs().options;
  EXPECT_EQ(o[image_marker], 0xF1F1);
  EXPECT_EQ(o[image_version], 0x0203);
  EXPECT_EQ(o[reverse_video], 1);
  EXPECT_EQ(o[x_hysteresis], 2);
  EXPECT_EQ(o[max_menu_cells], 0);
  EXPECT_TRUE(t.generated()) << t.output();
}

TEST(option_statements, exit_text_and_comments) {
  test_compilation t("exitmenu () comment ('one') comment () comment (\"two\")");
  // An empty exitmenu clears the text that set_defaults stored.
  EXPECT_FALSE(t.defs().exit_text);
  // Three comment statements leave only two lines, the last of them "two".
  ASSERT_EQ(t.defs().comments.size(), 2u);
  EXPECT_EQ(t.defs().comments[1].text, "two");
}

TEST(option_statements, comment_line_is_ensured) {
  test_compilation t("sensitivity ()");
  // The line comes from ensure_comment, which adds an entry without giving it a text.
  ASSERT_EQ(t.defs().comments.size(), 1u);
  EXPECT_FALSE(t.defs().comments[0].text);
}

TEST(option_statements, position_keeps_a_pending_label) {
  // The label m waits through the position statement and goes to the menu, so the button's
  // reference to it finds a definition.
  test_compilation kept(
      "m: position (center (40 12)) menu (item('a')) b: button(menu(m)) "
      "mouse(left(b))");
  EXPECT_EQ(kept.errors(), 0) << kept.output();
  // Dropping the label clears only the pending pointer. Its entry stays in the list, so the
  // end-of-source checks report m as neither referenced nor defined, besides the warning about the
  // menu left without a label.
  test_compilation dropped("m: menucenter (40 12) menu (item('a'))");
  EXPECT_EQ(dropped.output(),
            "   1.\tm: menucenter (40 12) menu (item('a'))\n"
            "    \t                          ^\n"
            "****** Warning: Unlabeled Menu definition  ******\n"
            "\n"
            "****** Warning: Label m is not referenced  ******\n"
            "\n"
            "****** Error: Label m is not defined  ******\n");
}

// A label prefix belongs to the statement it stands before: only a position
// statement leaves it for the next definition.
TEST(dispatch, only_a_position_passes_a_label_on) {
  // The loop below recognises this statement by its address, not its characters, so the list must
  // hold this same pointer and not a second literal with equal text.
  const char* const passing = "position (center (40 12))";
  const char* const statements[] = {
      passing,           "sensitivity (1 1)",  "hysteresis (2 2)",  "reversevideo (yes)",
      "fixedmenu (no)",  "menucenter (40 12)", "enablebeep (no)",   "enablekbdint (no)",
      "novicemode (no)", "expertmode (no)",    "exitmenu ('Quit')", "comment ('c')",
      "mouse ()",        "cursor ()",          "button ()",         "menu (item('x'))",
  };
  for (const char* statement : statements) {
    test_compilation t(std::string("m: ") + statement + " menu (item('a'))");
    // The last menu is the one appended to each source, even when the statement under test is
    // itself a menu: that one takes m, and the pending label is cleared after it is parsed.
    EXPECT_EQ(t.defs().menus.back().label != nullptr, statement == passing) << statement;
  }
}

TEST(option_statements, end_of_source_checks_obey_the_last_statements_suppression) {
  // The two modes conflict, as in the table above, but the checks report without beginning a new
  // statement. The missing ")" has already been reported for the last one, so the conflict stays
  // silent.
  test_compilation t("expertmode (yes) novicemode (yes) sensitivity (1 1");
  EXPECT_EQ(t.errors(), 1);
  EXPECT_EQ(t.output(), "****** Error: Missing required )  ******\n");
}

TEST(dispatch, unknown_statements_and_stray_labels) {
  test_compilation empty("");
  EXPECT_EQ(empty.output(), "****** Error: Invalid statement  ******\n");
  test_compilation only_comments("; nothing\n   \n");
  EXPECT_EQ(only_comments.errors(), 1);

  // The prefix is consumed before the end of the source is found, so no statement follows it and
  // the label is left without a definition.
  test_compilation label_at_end("comment ('x') lonely:");
  EXPECT_EQ(label_at_end.output(),
            "****** Error: Invalid statement  ******\n"
            "\n"
            "****** Warning: Label lonely is not referenced  ******\n"
            "\n"
            "****** Error: Label lonely is not defined  ******\n");

  // The ":" must touch the name. Here a blank follows "c", so no label is taken and the cursor
  // counts as unlabeled.
  test_compilation spaced_colon("c : cursor ()");
  EXPECT_EQ(spaced_colon.output(),
            "   1.\tc : cursor ()\n"
            "    \t^\n"
            "****** Error: Invalid statement  ******\n"
            "   1.\tc : cursor ()\n"
            "    \t          ^\n"
            "****** Warning: Unlabeled Cursor definition  ******\n");

  // Keywords are looked up before the ":" is considered, so "menu" starts a statement and the
  // colon stands where "(" is required.
  test_compilation keyword_as_label("menu: cursor ()");
  EXPECT_EQ(keyword_as_label.output(),
            "   1.\tmenu: cursor ()\n"
            "    \t    ^\n"
            "****** Warning: Unlabeled Menu definition  ******\n"
            "   1.\tmenu: cursor ()\n"
            "    \t    ^\n"
            "****** Error: Missing required (  ******\n");
}

// A prefix finds the label by its first twelve characters, whatever their case
// and however long the name, as a reference does.
TEST(dispatch, label_prefixes_and_references_name_the_same_labels) {
  // All three spellings shorten to the same twelve letters, so the button redefines the cursor's
  // label and the mouse statement refers to it.
  test_compilation t(
      "ThirteenChars: cursor () thirteencharsX: button (keys ('x'))\n"
      "mouse (cursor (THIRTEENCHARS__))");
  EXPECT_EQ(t.output(),
            "   1.\tThirteenChars: cursor () thirteencharsX: button (keys ('x'))\n"
            "    \t                                               ^\n"
            "****** Error: Label defined multiple times  ******\n"
            "   2.\tmouse (cursor (THIRTEENCHARS__))\n"
            "    \t                              ^\n"
            "****** Error: Label references different items  ******\n");
  ASSERT_EQ(t.defs().labels.size(), 1u);
  // The entry keeps the spelling of its first mention, cut to twelve characters.
  EXPECT_EQ(t.defs().labels.front().name(), "ThirteenChar");
  // The mouse statement's reference counts although it is reported as an error; the two
  // definitions do not.
  EXPECT_EQ(t.defs().labels.front().ref_count, 1);
}

TEST(dispatch, errors_are_reported_once_per_statement_and_compilation_continues) {
  test_compilation t(
      "sensitivity x y z\n"
      "\n"
      "\n"
      "hysteresis (1 1) bogus\n");
  EXPECT_EQ(t.errors(), 2);
  EXPECT_EQ(t.warnings(), 1);
  EXPECT_EQ(t.output(),
            "   1.\tsensitivity x y z\n"
            "    \t            ^\n"
            "****** Error: Missing required (  ******\n"
            "   4.\thysteresis (1 1) bogus\n"
            "    \t          ^\n"
            "****** Warning: Compilation continued after skipping 3 lines  ******\n"
            "   4.\thysteresis (1 1) bogus\n"
            "    \t                 ^\n"
            "****** Error: Invalid statement  ******\n");
}

}  // namespace
}  // namespace kvr
