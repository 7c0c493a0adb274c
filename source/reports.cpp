#include "source/reports.h"

#include "source/source_listing.h"

namespace kvr {

namespace {
constexpr std::string_view error_kind = "****** Error: ";
constexpr std::string_view warning_kind = "****** Warning: ";
constexpr std::string_view report_end = "  ******\n";
}  // namespace

void reports::print_caret_line(const source_cursor& at) {
  if (at.past_end) return;
  const std::string_view line = at.line;
  // A listed line has been printed already; only the caret is due.
  if (!at.line_listed) out_ << line_number_prefix(at.line_number, '.') << line << '\n';
  out_ << "    \t";
  for (std::size_t k = 0; k < at.column; ++k) {
    out_ << (k < line.size() && line[k] == '\t' ? '\t' : ' ');
  }
  out_ << "^\n";
}

void reports::print_at_cursor(const source_cursor& at, std::string_view kind,
                              std::string_view format, message_args args) {
  print_caret_line(at);
  out_ << kind << format_message(format, args) << report_end;
}

void reports::print_plain(std::string_view kind, std::string_view format, message_args args) {
  out_ << '\n' << kind << format_message(format, args) << report_end;
}

void reports::report_error_at_cursor(const source_cursor& at, std::string_view format,
                                     message_args args) {
  if (reports_suppressed_) return;
  print_at_cursor(at, error_kind, format, args);
  ++error_count_;
  reports_suppressed_ = true;
}

void reports::report_error_plain(std::string_view format, message_args args) {
  if (reports_suppressed_) return;
  print_plain(error_kind, format, args);
  ++error_count_;
  reports_suppressed_ = true;
}

void reports::report_warning_at_cursor(const source_cursor& at, std::string_view format,
                                       message_args args) {
  if (reports_suppressed_) return;
  print_at_cursor(at, warning_kind, format, args);
  ++warning_count_;
}

void reports::report_warning_plain(std::string_view format, message_args args) {
  if (reports_suppressed_) return;
  print_plain(warning_kind, format, args);
  ++warning_count_;
}

void reports::begin_statement(const source_cursor& at) {
  reports_suppressed_ = false;
  if (suppressed_line_count_ > 1) {
    report_warning_at_cursor(at, "Compilation continued after skipping %d lines",
                             {suppressed_line_count_});
  }
  suppressed_line_count_ = 0;
}

}  // namespace kvr
