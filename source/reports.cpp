/*
 * Turns the errors, warnings, notes and advice of a compilation into printed text and passes them
 * on to an optional recorder. The public report calls all funnel into `report`, which drops,
 * records, prints and counts in that order, in either the DOS or the gnu form. An error sets a
 * flag that silences later reports until `begin_statement` clears it. `report` also remembers
 * whether and where it last reported, and `note` relies on that, so a note has to follow its
 * report directly.
 */
#include "source/reports.h"

#include "source/source_listing.h"

namespace kvr {

namespace {
constexpr text_view error_kind = "****** Error: ";
constexpr text_view warning_kind = "****** Warning: ";
constexpr text_view report_end = "  ******\n";
// Select Graphic Rendition sequences.
constexpr text_view bold = "\x1b[1m";
constexpr text_view bold_red = "\x1b[1;31m";
constexpr text_view bold_magenta = "\x1b[1;35m";
constexpr text_view bold_cyan = "\x1b[1;36m";
constexpr text_view plain = "\x1b[m";
constexpr text_view error_word = "error:";
constexpr text_view warning_word = "warning:";
constexpr text_view note_word = "note:";
}  // namespace

void reports::print_caret_line(const source_cursor& at) {
  if (at.past_end) return;
  const std::string_view line = at.line;
  // A listed line has been printed already; only the caret is due.
  if (!at.line_listed) {
    write_line_number_prefix(out_, at.line_number, '.');
    out_.write(line);
    out_.write("\n");
  }
  out_.write("    \t");
  // Tabs of the source line are repeated as tabs, so that the caret lines up whatever the tab
  // width: for "ab\tcd X" and column 6 this writes two spaces, a tab and three spaces. A column
  // beyond the line's end is padded with spaces.
  for (std::size_t k = 0; k < at.column; ++k) {
    out_.write(k < line.size() && line[k] == '\t' ? "\t" : " ");
  }
  out_.write("^\n");
}

void reports::print_gnu_line(text_sink& out, text_view kind, const source_place* place,
                             const note_text& text) {
  // Colours go to this report's own sink only.
  const bool colored = style_.colored && &out == &out_;
  if (colored) out.write_controls(bold);
  out.write(style_.file_name);
  // Without a place the line names the file alone, as in "M.KVR: error: E".
  if (place) {
    out.write(":");
    out.write(decimal(place->line).text());
    out.write(":");
    out.write(decimal(static_cast<std::int64_t>(place->column)).text());
  }
  out.write(":");
  if (colored) out.write_controls(plain);
  out.write(" ");
  if (colored)
    out.write_controls(kind == error_word     ? bold_red
                       : kind == warning_word ? bold_magenta
                                              : bold_cyan);
  out.write(kind);
  if (colored) out.write_controls(plain);
  out.write(" ");
  text.write(out);
  out.write("\n");
}

// `at` is null for a plain report, which shows no line; `about` is the place
// that such a report concerns, if any, for the editor form and the recorder.
// False when the report was suppressed.
bool reports::report(report_kind kind, const source_cursor* at, const source_place* about,
                     std::string_view format, message_args args) {
  // Cleared before the early return, so that notes meant for a suppressed report are dropped with
  // it instead of joining an earlier one.
  last_report_shown_ = false;
  if (reports_suppressed_ || stopped_) return false;
  // After the end of the source there is no line to point at.
  const source_place cursor_place = at ? at->file_place() : source_place{};
  const source_place* place = at ? (at->past_end ? nullptr : &cursor_place) : about;
  const source_place* statement = statement_begun_ ? &statement_place_ : nullptr;
  if (recorder_) recorder_->record(kind == report_kind::error, format, args, place, statement);
  last_report_shown_ = true;
  last_report_placed_ = place || statement;
  // Kept as a copy: `place` may point to the local `cursor_place`, which is gone when a later note
  // needs it.
  if (last_report_placed_) last_report_place_ = place ? *place : *statement;
  if (style_.format == diagnostic_format::gnu) {
    // A report without a place of its own concerns the statement being read.
    print_gnu_line(out_, kind == report_kind::error ? error_word : warning_word,
                   place ? place : statement, formatted_note(format, args));
  } else {
    if (at) {
      print_caret_line(*at);
    } else {
      // An empty line stands where a report at a cursor has its source line and caret.
      out_.write("\n");
    }
    out_.write(kind == report_kind::error ? error_kind : warning_kind);
    write_message(out_, format, args);
    out_.write(report_end);
  }
  if (kind == report_kind::error) {
    ++error_count_;
    // Only errors silence what follows. After an error, a second error and a warning in the same
    // statement are neither printed, recorded nor counted.
    reports_suppressed_ = true;
  } else {
    ++warning_count_;
  }
  return true;
}

void reports::report_error_at_cursor(const source_cursor& at, text_view format, message_args args) {
  report(report_kind::error, &at, nullptr, format, args);
}

void reports::report_error_plain(text_view format, message_args args) {
  report(report_kind::error, nullptr, nullptr, format, args);
}

void reports::report_error_about(const source_place& place, text_view format, message_args args) {
  report(report_kind::error, nullptr, place.line > 0 ? &place : nullptr, format, args);
}

void reports::report_warning_at_cursor(const source_cursor& at, text_view format,
                                       message_args args) {
  report(report_kind::warning, &at, nullptr, format, args);
}

void reports::report_warning_plain(text_view format, message_args args) {
  report(report_kind::warning, nullptr, nullptr, format, args);
}

void reports::report_warning_about(const source_place& place, text_view format, message_args args) {
  report(report_kind::warning, nullptr, place.line > 0 ? &place : nullptr, format, args);
}

void reports::note(const note_text& text, const source_place* place) {
  if (!notes_wanted()) return;
  if (recorder_) recorder_->record_note(text, place);
  if (style_.format != diagnostic_format::gnu) return;
  // A note without a place takes that of its report, which may itself be the statement's place.
  if (!place && last_report_placed_) place = &last_report_place_;
  print_gnu_line(out_, note_word, place, text);
}

void reports::advise_at(const source_place& place, text_view format, message_args args) {
  if (statement_places_wanted()) {
    report(report_kind::warning, nullptr, &place, format, args);
    return;
  }
  // This path bypasses `report`, so the flag is cleared here; otherwise a following note could
  // attach to an older report.
  last_report_shown_ = false;
  if (reports_suppressed_ || stopped_ || !style_.advice) return;
  print_gnu_line(*style_.advice, warning_word, &place, formatted_note(format, args));
}

void reports::begin_statement(const source_listing& source, std::size_t column) {
  // The same threshold as in the overload below, which does the warning. Otherwise the state is
  // reset here without making a cursor.
  if (suppressed_line_count_ > 1 && !stopped_) {
    begin_statement(source.cursor_at(column));
    return;
  }
  reports_suppressed_ = false;
  suppressed_line_count_ = 0;
  if (statement_places_wanted() && !source.end_of_source()) {
    statement_place_ = source.place_at(column);
    statement_begun_ = true;
  }
}

void reports::begin_statement(const source_cursor& at) {
  // Must come before the warning below, which `report` would otherwise drop as suppressed.
  reports_suppressed_ = false;
  // At the end of the source the place of the last statement is kept, and later reports still
  // refer to it until `end_statements`.
  if (statement_places_wanted() && !at.past_end) {
    statement_place_ = at.file_place();
    statement_begun_ = true;
  }
  if (suppressed_line_count_ > 1) {
    report_warning_at_cursor(at, "Compilation continued after skipping %d lines",
                             {suppressed_line_count_});
  }
  suppressed_line_count_ = 0;
}

// Writes straight to the sink, so the message appears even while reports are suppressed, and it is
// neither counted nor recorded. A second call does nothing.
void reports::stop_for_memory() {
  if (stopped_) return;
  if (style_.format == diagnostic_format::gnu) {
    out_.write(style_.file_name);
    out_.write(": error: No more memory available; Compilation terminated\n");
  } else {
    out_.write("No more memory available");
    out_.write("Compilation terminated");
  }
  stopped_ = true;
}

}  // namespace kvr
