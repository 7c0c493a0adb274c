#include "source/reports.h"

#include <gtest/gtest.h>

#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

// The place of the first `c` of the current line.
source_cursor cursor_at(test_parser& t, char c) {
  return t.source().cursor_at(t.source().scan_line().find(c));
}

TEST(Reports, ErrorAtCursorShowsLineAndCaret) {
  test_parser t("ab\tcd X\n");
  t.source().read_source_line(t.report());
  t.report().report_error_at_cursor(cursor_at(t, 'X'), "Bad %s at %c, %d", {"thing", 'X', 12});
  EXPECT_EQ(t.output(),
            "   1.\tab\tcd X\n"
            "    \t  \t   ^\n"
            "****** Error: Bad thing at X, 12  ******\n");
  EXPECT_EQ(t.report().error_count(), 1);
  EXPECT_TRUE(t.report().reports_suppressed());
}

TEST(Reports, WithListingOnlyTheCaretFollows) {
  test_parser t("abc\n", true);
  t.source().read_source_line(t.report());
  t.report().report_warning_at_cursor(cursor_at(t, 'c'), "W");
  EXPECT_EQ(t.output(), "   1.\tabc\n    \t  ^\n****** Warning: W  ******\n");
  EXPECT_EQ(t.report().warning_count(), 1);
  EXPECT_FALSE(t.report().reports_suppressed());
}

TEST(Reports, SuppressionDropsEverythingUntilNextStatement) {
  test_parser t("");
  t.report().report_error_plain("first");
  t.report().report_error_plain("second");
  t.report().report_warning_plain("third");
  t.report().report_error_at_cursor(t.source().cursor_at(0), "fourth");
  EXPECT_EQ(t.output(), "\n****** Error: first  ******\n");
  EXPECT_EQ(t.report().error_count(), 1);
  EXPECT_EQ(t.report().warning_count(), 0);
  t.report().begin_statement(t.source().cursor_at(0));
  t.report().report_warning_plain("fifth");
  EXPECT_EQ(t.report().warning_count(), 1);
}

TEST(Reports, ContinuationWarningCountsSkippedLines) {
  // Error on line 1; the next statement begins on line 1 + skipped.
  for (int skipped : {1, 3}) {
    std::string source = "x\n";
    for (int i = 0; i < skipped; ++i) source += "y\n";
    test_parser t(source);
    t.source().read_source_line(t.report());
    t.report().report_error_at_cursor(t.source().cursor_at(0), "E");
    for (int i = 0; i < skipped; ++i) t.source().read_source_line(t.report());
    t.report().begin_statement(t.source().cursor_at(0));
    EXPECT_EQ(t.report().warning_count(), skipped > 1 ? 1 : 0);
    std::string expected =
        "   1.\tx\n"
        "    \t^\n"
        "****** Error: E  ******\n";
    if (skipped > 1) {
      expected +=
          "   4.\ty\n"
          "    \t^\n"
          "****** Warning: Compilation continued after skipping 3 lines  ******\n";
    }
    EXPECT_EQ(t.output(), expected) << skipped;
  }
}

TEST(Reports, AfterEndOfSourceNoLineIsShown) {
  test_parser t("a\n");
  t.source().read_source_line(t.report());
  t.source().read_source_line(t.report());
  ASSERT_TRUE(t.source().end_of_source());
  t.report().report_error_at_cursor(t.source().cursor_at(0), "late");
  EXPECT_EQ(t.output(), "****** Error: late  ******\n");
}

}  // namespace
}  // namespace kvr
