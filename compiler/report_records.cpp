/*
 * Keeps reports as finished text: the message is formatted while the arguments are at hand, and a
 * place is copied when its pointer is not null. Notes join the newest record, so a report must be
 * recorded before its notes.
 */
#include "compiler/report_records.h"

#include "compiler/host_streams.h"

namespace kvr {

void report_collector::record(bool error, text_view format, message_args args,
                              const source_place* place, const source_place* statement) {
  report_record& kept = records_.emplace_back();
  kept.error = error;
  kept.message = format_message(format, args);
  if (place) kept.place = *place;
  if (statement) kept.statement = *statement;
}

void report_collector::record_note(const note_text& text, const source_place* place) {
  // A note with no report before it is dropped.
  if (records_.empty()) return;
  string_sink written;
  text.write(written);
  report_note& kept = records_.back().notes.emplace_back();
  kept.message = written.text();
  if (place) kept.place = *place;
}

std::string format_message(text_view format, message_args args) {
  string_sink text;
  write_message(text, format, args);
  return text.text();
}

}  // namespace kvr
