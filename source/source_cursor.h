#pragma once

#include <cstdint>
#include <string_view>

namespace kvr {

// A place in the source as a report shows it: the line under the scanner and
// the column of its position. A value, made when a report needs it; `line`
// is valid until the next line is read.
struct source_cursor {
  std::string_view line;  // as read, without its line end
  std::int64_t line_number = 0;
  std::size_t column = 0;
  bool past_end = false;     // the source is used up: there is no line to show
  bool line_listed = false;  // the listing has printed the line already
};

}  // namespace kvr
