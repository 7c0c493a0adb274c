#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

#include "source/message_format.h"
#include "source/source_cursor.h"

namespace kvr {

// Every error and warning of a compilation: their format, their counts, and
// the suppression of follow-up reports until the next statement begins.
class reports {
 public:
  explicit reports(std::ostream& out) : out_(out) {}

  // An "at cursor" report shows the line of `at` with a caret under its column.
  void report_error_at_cursor(const source_cursor& at, std::string_view format,
                              message_args args = {});
  void report_error_plain(std::string_view format, message_args args = {});
  void report_warning_at_cursor(const source_cursor& at, std::string_view format,
                                message_args args = {});
  void report_warning_plain(std::string_view format, message_args args = {});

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
  void print_at_cursor(const source_cursor& at, std::string_view kind, std::string_view format,
                       message_args args);
  void print_plain(std::string_view kind, std::string_view format, message_args args);
  void print_caret_line(const source_cursor& at);

  std::ostream& out_;
  bool reports_suppressed_ = false;
  std::int64_t suppressed_line_count_ = 0;
  std::int64_t error_count_ = 0;
  std::int64_t warning_count_ = 0;
};

}  // namespace kvr
