/*
 * Compiles short sources through test_compilation and compares the label table, the reference
 * counts and the whole report text with what is expected. The sources mostly end in a mouse
 * statement that uses the button or cursor, because a label left unreferenced or undefined adds
 * its own report at the end of the source and would change the output. Conflicts run as
 * parameterised cases in the default report form, and a second table checks the line and column
 * form. The remaining tests cover count limits, lookup among many names, the optional record of
 * mentions and the packing of places.
 */
#include "language/labels.h"

#include <gtest/gtest.h>

#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

// Both spellings meet in one entry because names match without regard to case and on their first
// 12 characters: "MainMenu_Long1" and "mainmenu_long2" share "mainmenu_lon". The entry keeps the
// spelling of the first mention, here the reference in the button, and the later definition only
// marks it as defined.
TEST(labels, reference_before_definition_is_one_label_kept_as_first_written) {
  test_compilation t(
      "b: button (menu(MainMenu_Long1))\n"
      "mainmenu_long2: menu (item('x'))\n"
      "mouse (left(b))\n");
  EXPECT_EQ(t.errors(), 0) << t.output();
  ASSERT_EQ(t.defs().labels.size(), 2u);
  // Entries stand in the order of first mention: b is entry 0 and the menu's label, first met
  // inside the button, is entry 1.
  const label_entry& menu_label = t.defs().labels[1];
  EXPECT_EQ(menu_label.name(), "MainMenu_Lon");
  EXPECT_EQ(menu_label.kind, label_kind::menu);
  EXPECT_EQ(menu_label.ref_count, 1);
  EXPECT_TRUE(menu_label.defined);
  EXPECT_EQ(t.defs().menus[0].label, &menu_label);
}

// The name becomes part of the generated test's name, so it must be unique in the list and made of
// letters, digits or underscores.
struct label_case {
  const char* name;
  const char* source;
  const char* report;  // the whole report
};

class label_conflicts : public testing::TestWithParam<label_case> {};

// Each case ends in at least one error, so besides the exact text it must hold that nothing was
// generated.
TEST_P(label_conflicts, are_reported) {
  test_compilation t(GetParam().source);
  EXPECT_EQ(t.output(), GetParam().report);
  EXPECT_FALSE(t.generated());
}

// The carets show when a conflict is noticed. A wrong definition is reported once the statement
// word has been read, so in DefinedTwice the caret stands at column 23, just behind the second
// "cursor". A label that is both unreferenced and undefined gets the warning first and then the
// error. In the last case zz comes before aa, which shows that the reports follow first mention
// and not the alphabet.
INSTANTIATE_TEST_SUITE_P(
    , label_conflicts,
    testing::Values(label_case{"DefinedTwice", "c: cursor () c: cursor () mouse (cursor(c))",
                               "   1.\tc: cursor () c: cursor () mouse (cursor(c))\n"
                               "    \t                      ^\n"
                               "****** Error: Label defined multiple times  ******\n"},
                    label_case{"ReferencedAsMenuThenDefinedAsCursor",
                               "b: button (menu(x)) x: cursor () mouse (left(b))",
                               "   1.\tb: button (menu(x)) x: cursor () mouse (left(b))\n"
                               "    \t                             ^\n"
                               "****** Error: Label definition different from reference  ******\n"},
                    label_case{"DefinedAsCursorThenReferencedAsMenu",
                               "x: cursor () b: button (menu(x)) mouse (left(b))",
                               "   1.\tx: cursor () b: button (menu(x)) mouse (left(b))\n"
                               "    \t                              ^\n"
                               "****** Error: Label references different items  ******\n"},
                    label_case{"PrefixOnOptionIsDropped", "lost: sensitivity (1 1)",
                               "\n"
                               "****** Warning: Label lost is not referenced  ******\n"
                               "\n"
                               "****** Error: Label lost is not defined  ******\n"},
                    label_case{
                        "TwoPrefixesTheSecondWins",
                        "first: second: menu (item('a')) b: button (menu(second)) mouse (left(b))",
                        "\n"
                        "****** Warning: Label first is not referenced  ******\n"
                        "\n"
                        "****** Error: Label first is not defined  ******\n"},
                    label_case{"MissingName", "b: button (menu( )) mouse (left(b))",
                               "   1.\tb: button (menu( )) mouse (left(b))\n"
                               "    \t                 ^\n"
                               "****** Error: Required label not found  ******\n"},
                    label_case{"ReferencedNeverDefinedInFirstMentionOrder",
                               "b: button (menu(zz) menu(aa)) mouse (left(b))",
                               "\n"
                               "****** Error: Label zz is not defined  ******\n"
                               "\n"
                               "****** Error: Label aa is not defined  ******\n"}),
    [](const auto& info) { return info.param.name; });

// The end-of-source reports about a label stay plain in the DOS form (the
// cases above) and point at the label in the editor form: an unused label
// at the definition that holds it, an undefined one at its first use, a
// label only ever written as a dropped prefix at that prefix.
TEST(labels, end_of_source_reports_point_at_the_label_in_the_editor_form) {
  struct row {
    const char* source;
    const char* reports;
  };
  // In the second row the error points behind the word "menu" at 2:10, but the warning points at
  // the label itself at 2:3: the second definition takes over the label's place, while the name
  // stays "m" as first written.
  const row rows[] = {
      {"b: button (menu(zz)\n  menu(zz)) mouse (left(b))",
       "M.KVR:1:17: error: Label zz is not defined\n"},
      {"m: menu (item('a'))\n  M: menu (item('b'))",
       "M.KVR:2:10: error: Label defined multiple times\n"
       "M.KVR:1:1: note: label 'm' is defined first here\n"
       "M.KVR:2:3: warning: Label m is not referenced\n"},
      {"x: sensitivity (1 1)",
       "M.KVR:1:1: warning: Label x is not referenced\n"
       "M.KVR:1:1: error: Label x is not defined\n"},
      {"first: second: menu (item('a')) b: button (menu(second)) mouse (left(b))",
       "M.KVR:1:1: warning: Label first is not referenced\n"
       "M.KVR:1:1: error: Label first is not defined\n"},
      // A prefix after the first use, dropped by its statement, leaves the
      // report at that use.
      {"b: button (menu(zz)) mouse (left(b))\nzz: sensitivity (1 1)",
       "M.KVR:1:17: error: Label zz is not defined\n"},
  };
  for (const row& r : rows) {
    test_compilation t(r.source, {.diagnostics = diagnostic_format::gnu, .source_name = "M.KVR"});
    EXPECT_EQ(t.output(), r.reports) << r.source;
  }
}

// The bad flag is one error and the undefined m another, hence two. The end-of-source checks must
// not be skipped because a statement has already failed.
TEST(labels, checks_report_even_after_an_error) {
  test_compilation t("b: button (menu(m)) mouse (left(b)) expertmode (maybe)");
  EXPECT_EQ(t.errors(), 2);
  EXPECT_EQ(t.output(),
            "   1.\tb: button (menu(m)) mouse (left(b)) expertmode (maybe)\n"
            "    \t                                                ^\n"
            "****** Error: Invalid Flag - `Yes' or `No' expected  ******\n"
            "\n"
            "****** Error: Label m is not defined  ******\n");
}

// With 300 references the count must stop at 255. A count that wrapped at 256 would read 44 here,
// and with exactly 256 references it would read 0 and make a used label look unreferenced.
TEST(labels, reference_count_saturates) {
  std::string source = "c: cursor () mouse (";
  for (int i = 0; i < 300; ++i) source += "cursor(c)\n";
  source += ")";
  test_compilation t(source);
  EXPECT_EQ(t.defs().labels[0].ref_count, 255);
  EXPECT_EQ(t.warnings(), 0) << t.output();
}

// Defines c0 to c1999 and refers to them backwards with a capital C, so each lookup has to find an
// existing name without regard to case. A failed lookup would create another entry and show up as
// a size above 2000.
TEST(labels, many_labels_are_found_by_name) {
  std::string source;
  for (int i = 0; i < 2000; ++i) source += "c" + std::to_string(i) + ": cursor ()\n";
  source += "mouse (";
  for (int i = 1999; i >= 0; --i) source += "cursor(C" + std::to_string(i) + ")\n";
  source += ")";
  test_compilation t(source);
  EXPECT_EQ(t.errors(), 0);
  EXPECT_EQ(t.warnings(), 0);
  EXPECT_EQ(t.defs().labels.size(), 2000u);
  // Every cursor reference writes slot 0, so the last one, C0, remains. Comparing addresses also
  // shows that the pointer still matches the first entry after the table has grown to 2000.
  EXPECT_EQ(t.defs().mouse->entries[0], &t.defs().labels[0]);
}

// A prefix leaves one mention: a definition when a statement takes the label, a plain prefix when
// the statement has no use for it, as with sensitivity. The capital M is listed as "m", since a
// mention points at the shared label entry.
TEST(labels, mentions_are_kept_with_their_places_when_asked_for) {
  // A dropped prefix, a reference before the definition on a later line, a
  // second definition that takes the label over, and a reference in a mouse entry.
  const std::string source =
      "lost: sensitivity (1 1)\n"
      "b: button (menu(m))\n"
      "  m: menu (item('a')) M: menu (item('b'))\n"
      "mouse (left(b))";
  compile_options options;
  options.keep_label_mentions = true;
  test_compilation t(source, options);
  struct expected {
    std::string_view name;
    source_place place;
    label_use use;
  };
  const std::vector<expected> mentions{
      {"lost", {1, 1}, label_use::prefix},   {"b", {2, 1}, label_use::definition},
      {"m", {2, 17}, label_use::reference},  {"m", {3, 3}, label_use::definition},
      {"m", {3, 23}, label_use::definition}, {"b", {4, 13}, label_use::reference},
  };
  // This has to stop the test on a mismatch, because the loop below indexes both lists by the
  // expected size.
  ASSERT_EQ(t.defs().label_mentions.size(), mentions.size());
  for (std::size_t i = 0; i < mentions.size(); ++i) {
    const label_mention& got = t.defs().label_mentions[i];
    EXPECT_EQ(got.label->name(), mentions[i].name) << i;
    EXPECT_EQ(got.place, mentions[i].place) << i;
    EXPECT_EQ(got.use, mentions[i].use) << i;
  }
  // With default options the same source must leave the list empty.
  EXPECT_TRUE(test_compilation(source).defs().label_mentions.empty());
}

// A label's place keeps lines and columns beyond 32 bits whole.
TEST(labels, packed_places_keep_large_lines_and_columns) {
  // The values run from the empty place over the largest 32-bit line with the largest 16-bit
  // column to a line above 2^47 with a column above 2^40, so a packing that cuts off high bits
  // fails on the last one.
  const source_place places[] = {{},
                                 {1, 1},
                                 {0xFFFFFFFFll, 0xFFFFu},
                                 {(std::int64_t{1} << 47) + 5, (std::size_t{1} << 40) + 7}};
  for (const source_place& place : places) {
    const packed_place packed(place);
    EXPECT_EQ(source_place(packed), place) << place.line;
  }
}

}  // namespace
}  // namespace kvr
