#pragma once

#include <cstdint>
#include <string_view>

namespace kvr {

// Where the compiler's text goes, in the order it is produced: listing lines,
// reports and the summary. A front end decides what becomes of it (a stream,
// a terminal-safe layer, DOS standard output).
class text_sink {
 public:
  virtual void write(std::string_view text) = 0;

 protected:
  ~text_sink() = default;
};

// A number in decimal, right-aligned in at least `width` places. Made by
// subtraction, so that no library formatting or 64-bit division is needed.
class decimal {
 public:
  explicit decimal(std::int64_t value, std::size_t width = 0);
  std::string_view text() const { return {digits_ + start_, sizeof digits_ - start_}; }

 private:
  char digits_[24];
  std::size_t start_ = sizeof digits_;
};

}  // namespace kvr
