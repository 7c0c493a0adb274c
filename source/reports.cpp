#include "source/reports.h"

#include "source/source_listing.h"

namespace kvr {

namespace {
constexpr std::string_view error_kind = "****** Error: ";
constexpr std::string_view warning_kind = "****** Warning: ";
constexpr std::string_view report_end = "  ******\n";
// Select Graphic Rendition sequences.
constexpr std::string_view bold = "\x1b[1m";
constexpr std::string_view bold_red = "\x1b[1;31m";
constexpr std::string_view bold_magenta = "\x1b[1;35m";
constexpr std::string_view plain = "\x1b[m";
}  // namespace

void reports::paint(std::string_view controls) {
  if (style_.write_controls) style_.write_controls(out_, controls);
}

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

void reports::print_gnu_line(report_kind kind, const source_cursor* at,
                             const std::string& message) {
  paint(bold);
  out_ << style_.file_name;
  // After the end of the source there is no line to point at.
  if (at && !at->past_end) out_ << ':' << at->file_line_number << ':' << at->file_column();
  out_ << ':';
  paint(plain);
  out_ << ' ';
  const bool error = kind == report_kind::error;
  paint(error ? bold_red : bold_magenta);
  out_ << (error ? "error:" : "warning:");
  paint(plain);
  out_ << ' ' << message << '\n';
}

// `at` is null for a plain report, which points at no place.
void reports::print(report_kind kind, const source_cursor* at, std::string_view format,
                    message_args args) {
  const std::string message = format_message(format, args);
  if (records_) {
    std::optional<source_place> place;
    if (at && !at->past_end) place = at->file_place();
    records_->push_back({kind == report_kind::error, message, place, statement_place_});
  }
  if (style_.format == diagnostic_format::gnu) {
    print_gnu_line(kind, at, message);
    return;
  }
  if (at) {
    print_caret_line(*at);
  } else {
    out_ << '\n';
  }
  out_ << (kind == report_kind::error ? error_kind : warning_kind) << message << report_end;
}

void reports::report_error_at_cursor(const source_cursor& at, std::string_view format,
                                     message_args args) {
  if (reports_suppressed_) return;
  print(report_kind::error, &at, format, args);
  ++error_count_;
  reports_suppressed_ = true;
}

void reports::report_error_plain(std::string_view format, message_args args) {
  if (reports_suppressed_) return;
  print(report_kind::error, nullptr, format, args);
  ++error_count_;
  reports_suppressed_ = true;
}

void reports::report_warning_at_cursor(const source_cursor& at, std::string_view format,
                                       message_args args) {
  if (reports_suppressed_) return;
  print(report_kind::warning, &at, format, args);
  ++warning_count_;
}

void reports::report_warning_plain(std::string_view format, message_args args) {
  if (reports_suppressed_) return;
  print(report_kind::warning, nullptr, format, args);
  ++warning_count_;
}

void reports::begin_statement(const source_cursor& at) {
  reports_suppressed_ = false;
  if (!at.past_end) statement_place_ = at.file_place();
  if (suppressed_line_count_ > 1) {
    report_warning_at_cursor(at, "Compilation continued after skipping %d lines",
                             {suppressed_line_count_});
  }
  suppressed_line_count_ = 0;
}

}  // namespace kvr
