#pragma once

#include <cstdint>
#include <string_view>

namespace kvr {

// Text given as a string literal is measured when the program is compiled:
// the DOS build, being freestanding, has no builtin strlen that could fold
// the measuring of a literal away, so every string_view made from one would
// call strlen at run time. Any string_view converts to it too.
class text_view : public std::string_view {
 public:
  template <std::size_t n>
  constexpr text_view(const char (&literal)[n]) : std::string_view(literal, n - 1) {}
  constexpr text_view(std::string_view text) : std::string_view(text) {}
};

// Where the compiler's text goes, in the order it is produced: listing lines,
// reports and the summary. A front end decides what becomes of it (a stream,
// a terminal-safe layer, DOS standard output).
class text_sink {
 public:
  virtual void write(std::string_view text) = 0;
  template <std::size_t n>
  void write(const char (&literal)[n]) {
    write(std::string_view(literal, n - 1));
  }
  // Control sequences of the program's own (colours), which a sink that
  // makes text from files safe for a terminal must let pass as they are.
  virtual void write_controls(std::string_view controls) { write(controls); }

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

// A number in hexadecimal, in capitals, with zeros in front up to `width` digits.
class hexadecimal {
 public:
  explicit hexadecimal(std::uint64_t value, std::size_t width = 0);
  std::string_view text() const { return {digits_ + start_, sizeof digits_ - start_}; }

 private:
  char digits_[16];
  std::size_t start_ = sizeof digits_;
};

}  // namespace kvr
