#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "source/message_format.h"
#include "source/source_cursor.h"

namespace kvr {

// How reports are shown: under their source line with a caret, as the DOS
// compiler shows them, or one line each as FILE:LINE:COLUMN, as editors read them.
enum class diagnostic_format { dos_listing, gnu };

struct report_style {
  diagnostic_format format = diagnostic_format::dos_listing;
  std::string file_name;  // names the source in gnu reports
  // Not null: gnu reports are coloured as compilers colour them on a
  // terminal (the place in bold, "error:" in red, "warning:" in magenta),
  // their control sequences written through this rather than as text.
  void (*write_controls)(std::ostream&, std::string_view) = nullptr;
};

// A report as a front end that shows reports itself (an editor) receives it.
struct report_record {
  bool error = false;
  std::string message;
  // None for a plain report and for one past the end of the source.
  std::optional<source_place> place;
  // The end of the keyword of the statement or clause being read when the
  // report was made; none before the first.
  std::optional<source_place> statement;
};

// Every error and warning of a compilation: their format, their counts, and
// the suppression of follow-up reports until the next statement begins.
class reports {
 public:
  explicit reports(std::ostream& out, report_style style = {})
      : out_(out), style_(std::move(style)) {}

  // An "at cursor" report shows the line of `at` with a caret under its column;
  // in the editor format, the line and byte column of `at` in the file.
  void report_error_at_cursor(const source_cursor& at, std::string_view format,
                              message_args args = {});
  void report_error_plain(std::string_view format, message_args args = {});
  void report_warning_at_cursor(const source_cursor& at, std::string_view format,
                                message_args args = {});
  void report_warning_plain(std::string_view format, message_args args = {});

  // Keeps a record of every report made from now on in `records`, besides
  // printing it; `records` must outlive the reports.
  void record_into(std::vector<report_record>& records) { records_ = &records; }

  // Ends suppression; warns at `at` when more than one line was skipped since.
  void begin_statement(const source_cursor& at);

  // Some reports must always be shown, whatever error came before them.
  void clear_suppression() { reports_suppressed_ = false; }
  // Called for every line read, so that skipped lines can be counted.
  void count_line_read() {
    if (reports_suppressed_) ++suppressed_line_count_;
  }

  bool reports_suppressed() const { return reports_suppressed_; }
  std::int64_t suppressed_line_count() const { return suppressed_line_count_; }
  std::int64_t error_count() const { return error_count_; }
  std::int64_t warning_count() const { return warning_count_; }

 private:
  enum class report_kind { error, warning };
  void print(report_kind kind, const source_cursor* at, std::string_view format, message_args args);
  void print_caret_line(const source_cursor& at);
  void print_gnu_line(report_kind kind, const source_cursor* at, const std::string& message);
  void paint(std::string_view controls);

  std::ostream& out_;
  report_style style_;
  std::vector<report_record>* records_ = nullptr;
  std::optional<source_place> statement_place_;
  bool reports_suppressed_ = false;
  std::int64_t suppressed_line_count_ = 0;
  std::int64_t error_count_ = 0;
  std::int64_t warning_count_ = 0;
};

}  // namespace kvr
