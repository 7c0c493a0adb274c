#pragma once

// Reports kept as records, for a front end that shows them itself (an
// editor), and a message's text as the reports write it.

#include <optional>
#include <string>
#include <vector>

#include "source/message_format.h"
#include "source/reports.h"
#include "source/source_cursor.h"

namespace kvr {

// What a note adds to a report, at its own place or (none) the report's.
struct report_note {
  std::string message;
  std::optional<source_place> place;
};

// A report as a front end that shows reports itself receives it.
struct report_record {
  bool error = false;
  std::string message;
  // None for a plain report and for one past the end of the source.
  std::optional<source_place> place;
  // The end of the keyword of the statement or clause being read when the
  // report was made; none before the first.
  std::optional<source_place> statement;
  std::vector<report_note> notes;  // in the order they were made
};

// Keeps every report handed to it as a record.
class report_collector final : public report_recorder {
 public:
  void record(bool error, text_view format, message_args args, const source_place* place,
              const source_place* statement) override;
  void record_note(const note_text& text, const source_place* place) override;
  const std::vector<report_record>& records() const { return records_; }

 private:
  std::vector<report_record> records_;
};

// `format` with its arguments, as a report shows its message.
std::string format_message(text_view format, message_args args = {});

}  // namespace kvr
