#pragma once

#include <cstdint>
#include <string_view>

#include "source/message_format.h"
#include "source/source_cursor.h"
#include "source/text_sink.h"

namespace kvr {

class source_listing;

// How reports are shown: under their source line with a caret, as the DOS
// compiler shows them, or one line each as FILE:LINE:COLUMN, as editors read them.
enum class diagnostic_format { dos_listing, gnu };

struct report_style {
  diagnostic_format format = diagnostic_format::dos_listing;
  std::string_view file_name;  // names the source in gnu reports
  // gnu reports coloured as compilers colour them on a terminal: the place
  // in bold, "error:" in red, "warning:" in magenta, "note:" in cyan.
  bool colored = false;
  // Where the DOS form writes the advice that only the editor form counts
  // as warnings (one gnu line each); none: the advice is not shown.
  text_sink* advice = nullptr;
};

// Notes tell an editor's user more about a report: what was found, what
// could stand there, where a group was opened. The DOS form prints none, and
// the DOS compiler leaves their making out of its code; the host and the
// browser page, whose editors show them, make them.
#ifdef KVR_DOS
inline constexpr bool notes_built = false;
#else
inline constexpr bool notes_built = true;
#endif

// The text of a note, written when it is shown.
class note_text {
 public:
  virtual void write(text_sink& out) const = 0;

 protected:
  ~note_text() = default;
};

// A note made of a printf-style format and its arguments.
class formatted_note final : public note_text {
 public:
  formatted_note(text_view format, message_args args) : format_(format), args_(args) {}
  void write(text_sink& out) const override { write_message(out, format_, args_); }

 private:
  text_view format_;
  message_args args_;
};

// Receives every report as it is made, for a front end that shows reports
// itself (an editor): whether it is an error, its message's format and
// arguments, the place it points at (null for a plain report and for one past
// the end of the source), and the end of the keyword of the statement or
// clause being read (null before the first, and after the last).
class report_recorder {
 public:
  virtual void record(bool error, text_view format, message_args args, const source_place* place,
                      const source_place* statement) = 0;
  // A note to the report recorded last, at `place` (null: the report's own).
  virtual void record_note(const note_text& text, const source_place* place) = 0;

 protected:
  ~report_recorder() = default;
};

// Every error and warning of a compilation: their format, their counts, and
// the suppression of follow-up reports until the next statement begins. Also
// the end of a run whose memory is exhausted: after that nothing is printed.
class reports {
 public:
  explicit reports(text_sink& out, report_style style = {}) : out_(out), style_(style) {}

  // An "at cursor" report shows the line of `at` with a caret under its column;
  // in the editor format, the line and byte column of `at` in the file.
  void report_error_at_cursor(const source_cursor& at, text_view format, message_args args = {});
  void report_error_plain(text_view format, message_args args = {});
  void report_warning_at_cursor(const source_cursor& at, text_view format, message_args args = {});
  void report_warning_plain(text_view format, message_args args = {});
  // A plain report about `place`, which is not where the scanner stands (a
  // label's use, found at the end of the source): the DOS form shows it
  // plain, the editor form and a recorder at its place. A place on line 0 is
  // none, and the report is plain in every form.
  void report_error_about(const source_place& place, text_view format, message_args args = {});
  void report_warning_about(const source_place& place, text_view format, message_args args = {});

  // Whether a note to the report made last would be shown: the report was
  // shown, and the form shows notes. Notes cost a look at the tables: they
  // are made only when wanted.
  bool notes_wanted() const {
    return notes_built && last_report_shown_ && statement_places_wanted();
  }
  // Adds a note to the report made last, at `place` (null: the report's own
  // place); nothing when notes_wanted() is false.
  void note(const note_text& text, const source_place* place = nullptr);
  void note(const source_place* place, text_view format, message_args args = {}) {
    if constexpr (notes_built) note(formatted_note(format, args), place);
  }
  // Advice about the source that the DOS compiler never gave: a warning at
  // `place` in the editor form and for a recorder; in the DOS form one gnu
  // line to the style's advice sink, neither counted nor suppressing.
  void advise_at(const source_place& place, text_view format, message_args args = {});

  // Hands every report made from now on to `recorder` too, besides printing it;
  // `recorder` must outlive the reports.
  void record_into(report_recorder& recorder) { recorder_ = &recorder; }

  // Ends suppression; warns at `at` when more than one line was skipped since.
  // Until the statements end, the editor form and a recorder take a report
  // without a place of its own to concern the statement begun last.
  void begin_statement(const source_cursor& at);
  // The same at `column` of the current line of `source`, whose cursor is
  // made only when there is a warning to show: statements begin far more
  // often than they warn.
  void begin_statement(const source_listing& source, std::size_t column);

  // The source's statements are all read: later reports (the checks made at
  // the end of the source) concern no statement.
  void end_statements() { statement_begun_ = false; }

  // The source's name, as reports give it.
  std::string_view source_name() const { return style_.file_name; }

  // Some reports must always be shown, whatever error came before them.
  void clear_suppression() { reports_suppressed_ = false; }
  // Called for every line read, so that skipped lines can be counted.
  void count_line_read() {
    if (reports_suppressed_) ++suppressed_line_count_;
  }

  // Memory ran out: prints "No more memory available" and "Compilation
  // terminated" at once (in the editor form as one error line), and from
  // then on prints and counts nothing more.
  void stop_for_memory();
  bool stopped() const { return stopped_; }

  bool reports_suppressed() const { return reports_suppressed_; }
  std::int64_t suppressed_line_count() const { return suppressed_line_count_; }
  std::int64_t error_count() const { return error_count_; }
  std::int64_t warning_count() const { return warning_count_; }
  text_sink& out() { return out_; }

 private:
  enum class report_kind { error, warning };
  bool report(report_kind kind, const source_cursor* at, const source_place* about,
              std::string_view format, message_args args);
  void print_caret_line(const source_cursor& at);
  void print_gnu_line(text_sink& out, text_view kind, const source_place* place,
                      const note_text& text);
  bool statement_places_wanted() const {
    return recorder_ != nullptr || style_.format == diagnostic_format::gnu;
  }

  text_sink& out_;
  report_style style_;
  report_recorder* recorder_ = nullptr;
  // The report made last: whether it was shown, and where (for its notes).
  bool last_report_shown_ = false;
  bool last_report_placed_ = false;
  source_place last_report_place_;
  source_place statement_place_;
  bool statement_begun_ = false;
  bool reports_suppressed_ = false;
  bool stopped_ = false;
  std::int64_t suppressed_line_count_ = 0;
  std::int64_t error_count_ = 0;
  std::int64_t warning_count_ = 0;
};

}  // namespace kvr
