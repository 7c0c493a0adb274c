#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "source/dos_text_reader.h"
#include "source/source_cursor.h"

namespace kvr {

class reports;

// "%4d." or "%4d*" and a tab: how a listed line begins.
std::string line_number_prefix(std::int64_t line_number, char mark);

// The current source line, its cleaned copy for the scanner, and the listing.
// Index k of `source_line` and `scan_line` refers to the same source character.
class source_listing {
 public:
  // Longest piece of a line read at once; a longer line is read as several.
  static constexpr std::size_t line_piece_limit = 254;

  source_listing(std::istream& source, std::ostream& out, bool listing_enabled);

  // Reads the next line (printing it when the listing is on) or ends the
  // source. The report state decides how the line is listed.
  void read_source_line(reports& report);

  // The byte of the cleaned line at `index`; 0 past the end or at a comment.
  unsigned char scan_char(std::size_t index) const {
    return index < scan_line_.size() ? static_cast<unsigned char>(scan_line_[index]) : 0;
  }
  // The line as read, its line feed removed and cut at its first NUL.
  const std::string& source_line() const { return source_line_; }
  const std::string& scan_line() const { return scan_line_; }
  bool listing_enabled() const { return listing_enabled_; }
  std::int64_t line_number() const { return line_number_; }
  bool end_of_source() const { return end_of_source_; }

  // The place at `column` of the current line, also as an editor counts it.
  source_cursor cursor_at(std::size_t column) const;

 private:
  void clean_line(std::string& raw);
  void place_piece(const std::string& raw);
  void list_line(const std::string& raw, bool suppressed);

  dos_text_reader reader_;
  std::ostream& out_;
  bool listing_enabled_;
  std::string source_line_;
  std::string scan_line_;
  std::int64_t line_number_ = 0;
  bool end_of_source_ = false;
  std::int64_t file_line_number_ = 0;
  std::size_t file_column_offset_ = 0;
  std::size_t previous_piece_length_ = 0;
  bool previous_piece_ended_line_ = true;
};

}  // namespace kvr
