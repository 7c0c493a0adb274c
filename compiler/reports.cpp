/*
 * Prints errors and warnings either with a caret under the source line or as one line with file,
 * line and column, and counts them. An error silences the reports that follow, warnings too, until
 * begin_statement lifts the silence, so one statement's error does not set off a string of others.
 */
#include "compiler/reports.h"

#include "compiler/source_listing.h"

namespace kvr {

namespace {
constexpr std::string_view error_kind = "****** Error: ";
constexpr std::string_view warning_kind = "****** Warning: ";
constexpr std::string_view report_end = "  ******\n";
}  // namespace

void reports::print_caret_line() {
  if (source_.end_of_source) return;
  const std::string& line = source_.source_line();
  // With the listing on the line has been printed already; only the caret is due.
  if (!source_.listing_enabled())
    out_ << line_number_prefix(source_.line_number, '.') << line << '\n';
  out_ << "    \t";
  // Tabs are repeated as tabs so that the caret lines up at any tab width: for a line of tab, A, B
  // and position 2, the padding is a tab and a space, and the caret stands under B.
  for (std::size_t k = 0; k < source_.scan_position; ++k) {
    out_ << (k < line.size() && line[k] == '\t' ? '\t' : ' ');
  }
  out_ << "^\n";
}

void reports::print_gnu_line(report_kind kind, bool at_cursor, const std::string& message) {
  out_ << style_.file_name;
  // After the end of the source there is no line to point at.
  if (at_cursor && !source_.end_of_source) {
    // Columns count from 1: offset 0 and scan position 4 print as column 5.
    out_ << ':' << source_.file_line_number() << ':'
         << source_.file_column_offset() + source_.scan_position + 1;
  }
  out_ << (kind == report_kind::error ? ": error: " : ": warning: ") << message << '\n';
}

void reports::print(report_kind kind, bool at_cursor, std::string_view format, message_args args) {
  const std::string message = format_message(format, args);
  if (style_.format == diagnostic_format::gnu) {
    print_gnu_line(kind, at_cursor, message);
    return;
  }
  if (at_cursor) {
    print_caret_line();
  } else {
    out_ << '\n';
  }
  out_ << (kind == report_kind::error ? error_kind : warning_kind) << message << report_end;
}

void reports::report_error_at_cursor(std::string_view format, message_args args) {
  // A suppressed report is not counted either, so the count matches what was printed.
  if (reports_suppressed_) return;
  print(report_kind::error, true, format, args);
  ++error_count_;
  reports_suppressed_ = true;
}

void reports::report_error_plain(std::string_view format, message_args args) {
  if (reports_suppressed_) return;
  print(report_kind::error, false, format, args);
  ++error_count_;
  reports_suppressed_ = true;
}

void reports::report_warning_at_cursor(std::string_view format, message_args args) {
  if (reports_suppressed_) return;
  print(report_kind::warning, true, format, args);
  // A warning does not set the suppression, so an error in the same statement still prints.
  ++warning_count_;
}

void reports::report_warning_plain(std::string_view format, message_args args) {
  if (reports_suppressed_) return;
  print(report_kind::warning, false, format, args);
  ++warning_count_;
}

void reports::begin_statement() {
  // Must come before the warning below, which would otherwise be suppressed after an error.
  reports_suppressed_ = false;
  // One skipped line goes unmentioned; from two on the count is printed.
  if (suppressed_line_count_ > 1) {
    report_warning_at_cursor("Compilation continued after skipping %d lines",
                             {suppressed_line_count_});
  }
  suppressed_line_count_ = 0;
}

}  // namespace kvr
