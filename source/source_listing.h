#pragma once

#include <cstdint>
#include <string_view>

#include "source/dos_text_reader.h"
#include "source/source_bytes.h"
#include "source/source_cursor.h"
#include "source/text_sink.h"

namespace kvr {

class reports;

// "%4d." or "%4d*" and a tab: how a listed line begins.
void write_line_number_prefix(text_sink& out, std::int64_t line_number, char mark);

// The current source line, its cleaned copy for the scanner, and the listing.
// Index k of `source_line` and `scan_line` refers to the same source character.
class source_listing {
 public:
  // Longest piece of a line read at once; a longer line is read as several.
  static constexpr std::size_t line_piece_limit = 254;

  source_listing(source_bytes& source, text_sink& out, bool listing_enabled);

  // Reads the next line (printing it when the listing is on) or ends the
  // source. The report state decides how the line is listed; once the run
  // has stopped for memory, the source reads as ended.
  void read_source_line(reports& report);

  // The cleaned line up to where the scanner stops: a ";" comment, a NUL in
  // quoted text, or the line end. A 0 byte follows it.
  const unsigned char* scan_text() const { return scan_; }
  std::string_view scan_line() const {
    return {reinterpret_cast<const char*>(scan_), scan_length_};
  }
  // The line as read, its line feed removed (unless it ends inside quoted
  // text, comments included) and cut at its first NUL. Made when first asked
  // for, and valid until the next line is read.
  std::string_view source_line() const;
  bool listing_enabled() const { return listing_enabled_; }
  // A UTF-8 byte-order mark that begins the source is read as nothing (for
  // a source in UTF-8); the places of the first line still count its bytes.
  void skip_byte_order_mark() { skip_byte_order_mark_ = true; }
  std::int64_t line_number() const { return line_number_; }
  bool end_of_source() const { return end_of_source_; }

  // The place at `column` of the current line, also as an editor counts it.
  source_cursor cursor_at(std::size_t column) const;
  // The same place as an editor counts it, alone.
  source_place place_at(std::size_t column) const {
    return {file_line_number_, file_column_offset_ + column + 1};
  }

 private:
  void clean_line();
  void place_piece();
  void list_line(bool suppressed);
  void make_source_line() const;

  dos_text_reader reader_;
  text_sink& out_;
  bool listing_enabled_;
  text_piece piece_;
  unsigned char scan_[line_piece_limit + 2] = {};
  std::size_t scan_length_ = 0;
  // Where the comment starts: the source line needs the quotes of the
  // comment, the scanner does not.
  std::size_t comment_start_ = 0;
  bool has_comment_ = false;
  bool quote_open_at_end_ = false;
  mutable bool source_line_made_ = false;
  mutable std::string_view source_line_;
  mutable char quoted_line_[line_piece_limit + 1];
  std::int64_t line_number_ = 0;
  bool end_of_source_ = false;
  bool skip_byte_order_mark_ = false;
  std::int64_t file_line_number_ = 0;
  std::size_t file_column_offset_ = 0;
  std::size_t previous_piece_length_ = 0;
  bool previous_piece_ended_line_ = true;
};

}  // namespace kvr
