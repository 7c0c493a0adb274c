#include "source/reports.h"

#include <gtest/gtest.h>

#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

// The place of the first `c` of the current line.
source_cursor cursor_at(test_parser& t, char c) {
  return t.source().cursor_at(t.source().scan_line().find(c));
}

TEST(reports, error_at_cursor_shows_line_and_caret) {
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

TEST(reports, with_listing_only_the_caret_follows) {
  test_parser t("abc\n", true);
  t.source().read_source_line(t.report());
  t.report().report_warning_at_cursor(cursor_at(t, 'c'), "W");
  EXPECT_EQ(t.output(), "   1.\tabc\n    \t  ^\n****** Warning: W  ******\n");
  EXPECT_EQ(t.report().warning_count(), 1);
  EXPECT_FALSE(t.report().reports_suppressed());
}

TEST(reports, suppression_drops_everything_until_next_statement) {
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

TEST(reports, continuation_warning_counts_skipped_lines) {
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

TEST(reports, after_end_of_source_no_line_is_shown) {
  // Whatever the last line held: the place past the end has no line.
  for (const char* source : {"a\n", "a ; it's a comment\n", "'open\n"}) {
    test_parser t(source);
    t.source().read_source_line(t.report());
    t.source().read_source_line(t.report());
    ASSERT_TRUE(t.source().end_of_source());
    t.report().report_error_at_cursor(t.source().cursor_at(0), "late");
    EXPECT_EQ(t.output(), "****** Error: late  ******\n") << source;
  }
}

// The editor format takes its place from the cursor alone: the line as the file
// counts it and the byte column within it, whatever piece of the line was read.
TEST(reports, editor_format_names_file_line_and_byte_column) {
  struct row {
    source_cursor at;
    std::string expected;
  };
  const row rows[] = {
      {{.line = "ab", .line_number = 1, .column = 1, .file_line_number = 1},
       "M.KVR:1:2: error: E\n"},
      // The third piece of file line 2, itself line 4 of the listing.
      {{.line = "x",
        .line_number = 4,
        .column = 3,
        .file_line_number = 2,
        .file_column_offset = 508},
       "M.KVR:2:512: error: E\n"},
      {{.line = "", .past_end = true, .file_line_number = 9}, "M.KVR: error: E\n"},
  };
  for (const row& r : rows) {
    string_sink out;
    reports report(out, {diagnostic_format::gnu, "M.KVR"});
    report.report_error_at_cursor(r.at, "E");
    EXPECT_EQ(out.text(), r.expected);
  }
  string_sink out;
  reports report(out, {diagnostic_format::gnu, "M.KVR"});
  report.report_warning_plain("W %d", {3});
  report.report_error_plain("E");
  EXPECT_EQ(out.text(), "M.KVR: warning: W 3\nM.KVR: error: E\n");
  EXPECT_EQ(report.error_count(), 1);
  EXPECT_EQ(report.warning_count(), 1);
}

// Colours go to the sink as control sequences, never as text of the report,
// so that a terminal's escaping of the text leaves them working.
TEST(reports, editor_format_colours_go_to_the_sink_as_controls) {
  class marking_sink final : public text_sink {
   public:
    void write(std::string_view text) override { text_ += text; }
    void write_controls(std::string_view controls) override {
      text_ += "<" + std::string(controls.substr(2)) + ">";
    }
    std::string text_;
  } out;
  reports report(out, {diagnostic_format::gnu, "M.KVR", true});
  report.report_warning_at_cursor({.line = "ab", .column = 1, .file_line_number = 3}, "W");
  report.report_error_plain("E");
  EXPECT_EQ(out.text_,
            "<1m>M.KVR:3:2:<m> <1;35m>warning:<m> W\n"
            "<1m>M.KVR:<m> <1;31m>error:<m> E\n");
}

// Records carry what the printed form shows, plus the statement being read;
// suppressed reports are neither printed nor recorded.
TEST(reports, records_keep_kind_message_place_and_statement) {
  string_sink out;
  reports report(out);
  report_collector collector;
  report.record_into(collector);
  const std::vector<report_record>& records = collector.records();
  report.report_warning_plain("before any statement");
  report.begin_statement({.line = "menu (", .column = 4, .file_line_number = 3});
  report.report_error_at_cursor(
      {.line = "x", .column = 2, .file_line_number = 5, .file_column_offset = 254}, "E %d", {1});
  report.report_error_plain("suppressed");
  report.begin_statement({.line = "", .past_end = true, .file_line_number = 9});
  report.report_error_at_cursor({.line = "", .past_end = true, .file_line_number = 9}, "late");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_FALSE(records[0].error);
  EXPECT_EQ(records[0].message, "before any statement");
  EXPECT_FALSE(records[0].place);
  EXPECT_FALSE(records[0].statement);
  EXPECT_TRUE(records[1].error);
  EXPECT_EQ(records[1].message, "E 1");
  EXPECT_EQ(records[1].place, (source_place{5, 257}));
  EXPECT_EQ(records[1].statement, (source_place{3, 5}));
  EXPECT_FALSE(records[2].place);
  EXPECT_EQ(records[2].statement, (source_place{3, 5}));
  EXPECT_EQ(report.error_count(), 2);
}

}  // namespace
}  // namespace kvr
