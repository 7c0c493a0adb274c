#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "source/reports.h"
#include "source/source_listing.h"

namespace kvr {

// Only the first characters of a name are significant.
inline constexpr std::size_t name_significant_length = 12;

bool is_name_start(unsigned char c);
bool is_digit(unsigned char c);
bool is_name_char(unsigned char c);
bool is_quote_char(unsigned char c);
// Length of `literal` when `text` begins with it (ASCII case folded), else 0.
std::size_t match_prefix(std::string_view text, std::string_view literal);
// `word.size()` when `text` begins with `word` as a whole word, else 0.
std::size_t match_word(std::string_view text, std::string_view word);

// Answers the statement parsers' questions about what stands at the current
// position, reading further source lines whenever the current one is used up.
// Every operation that skips blanks may read on; a failed attempt consumes
// blanks and line ends, never anything else.
class scanner {
 public:
  scanner(source_listing& source, reports& report) : source_(source), report_(report) {}

  unsigned char current_char() const { return source_.scan_char(position_); }
  unsigned char next_char() const;
  unsigned char take_char();
  unsigned char take_char_across_lines();
  // Returns the current byte after the blanks: 0 only at the end of the source.
  unsigned char skip_blanks();

  std::size_t test_literal(std::string_view literal);
  bool accept_literal(std::string_view literal);
  bool accept_keyword(std::string_view keyword);
  void expect_literal(std::string_view literal);
  std::optional<std::string> read_name();
  // The name at the position without consuming it, and the byte after it.
  std::optional<std::pair<std::string, unsigned char>> peek_name();
  std::optional<std::int16_t> read_number();
  void skip_item();

  bool end_of_source() const { return source_.end_of_source(); }
  reports& report() { return report_; }
  // Where the scanner stands, for a report that points at it.
  source_cursor cursor() const { return source_.cursor_at(position_); }

 private:
  std::string_view rest_of_line() const;
  void read_next_line();
  void skip_simple_item();
  void skip_quoted();
  void skip_group();

  source_listing& source_;
  reports& report_;
  // Index into the current line; only the scanner moves it.
  std::size_t position_ = 0;
};

}  // namespace kvr
