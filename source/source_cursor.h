#pragma once

#include <cstdint>
#include <string_view>

namespace kvr {

// A place in the file as an editor counts it: line from 1, byte column from 1.
struct source_place {
  std::int64_t line = 0;
  std::size_t column = 0;
  bool operator==(const source_place&) const = default;
};

// A place in the source as a report shows it: the line under the scanner and
// the column of its position. A value, made when a report needs it; `line`
// is valid until the next line is read.
struct source_cursor {
  std::string_view line;  // as read, without its line end
  std::int64_t line_number = 0;
  std::size_t column = 0;
  bool past_end = false;     // the source is used up: there is no line to show
  bool line_listed = false;  // the listing has printed the line already
  // The same place as an editor counts it: a line longer than the piece limit
  // is read and numbered as several, but the file holds it as one.
  std::int64_t file_line_number = 0;
  std::size_t file_column_offset = 0;  // bytes of the file line before `line`

  // The 1-based byte column in the file line.
  std::size_t file_column() const { return file_column_offset + column + 1; }
  source_place file_place() const { return {file_line_number, file_column()}; }
};

}  // namespace kvr
