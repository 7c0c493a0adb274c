#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "language/characters.h"
#include "language/definitions.h"
#include "language/word_index.h"
#include "source/reports.h"
#include "source/source_listing.h"

namespace kvr {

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
  scanner(source_listing& source, reports& report)
      : source_(source), report_(report), text_(source.scan_text()) {}

  unsigned char current_char() const { return text_[position_]; }
  unsigned char next_char() const { return current_char() == 0 ? 0 : text_[position_ + 1]; }
  unsigned char take_char() {
    const unsigned char c = current_char();
    if (c != 0) ++position_;
    return c;
  }
  unsigned char take_char_across_lines();
  // Returns the current byte after the blanks: 0 only at the end of the source.
  unsigned char skip_blanks() {
    while (current_char() == ' ') ++position_;
    return current_char() != 0 ? current_char() : skip_lines();
  }

  // The parsers ask for punctuation far more often than for anything else:
  // these are inline, and a one-character literal is one comparison.
  std::size_t test_literal(text_view literal) {
    skip_blanks();
    if (literal.size() == 1) return fold(current_char()) == fold(literal[0]);
    return match_here(literal);
  }
  bool accept_literal(text_view literal) {
    const std::size_t length = test_literal(literal);
    position_ += length;
    return length != 0;
  }
  void expect_literal(text_view literal) {
    if (!accept_literal(literal)) report_missing(literal);
  }
  bool accept_keyword(text_view keyword);

  // The word at the position after the blanks, the run of name characters
  // there (empty when none), with its hash; nothing is consumed.
  struct word {
    std::string_view text;
    std::uint32_t hash = 0;
  };
  word peek_word();
  // Consumes the word at the position when `index` finds it: its index in the
  // table, or word_index's not_found.
  template <const auto& table, auto member>
  int accept_word(const word_index<table, member>& index) {
    const word w = peek_word();
    const int found = index.find(w.text, w.hash);
    if (found != index.not_found) position_ += w.text.size();
    return found;
  }
  // Consumes `count` characters of the current line, which the caller has seen.
  void advance(std::size_t count) { position_ += count; }
  // The rest of the current line from the position; a 0 byte follows it.
  const unsigned char* rest() const { return text_ + position_; }

  // A name: its first name_significant_length characters (the rest is
  // consumed too); valid until the next line is read.
  std::optional<std::string_view> read_name();
  // The name at the position without consuming it, and the byte after it.
  std::optional<std::pair<std::string_view, unsigned char>> peek_name();
  std::optional<std::int16_t> read_number();
  void skip_item();

  bool end_of_source() const { return source_.end_of_source(); }
  reports& report() { return report_; }
  // Where the scanner stands, for a report that points at it.
  source_cursor cursor() const { return source_.cursor_at(position_); }
  // Where the scanner stands, as an editor counts it.
  source_place place() const { return source_.place_at(position_); }
  // A statement begins where the scanner stands.
  void begin_statement() { report_.begin_statement(source_, position_); }

 private:
  std::string_view rest_of_line() const {
    return source_.scan_line().substr(
        position_ < source_.scan_line().size() ? position_ : source_.scan_line().size());
  }
  void read_next_line();
  unsigned char skip_lines();
  std::size_t match_here(text_view literal) const;
  void report_missing(text_view literal);
  void skip_simple_item();
  void skip_quoted();
  void skip_group();

  source_listing& source_;
  reports& report_;
  // The cleaned current line, which the listing keeps in one place.
  const unsigned char* text_;
  // Index into the current line; only the scanner moves it.
  std::size_t position_ = 0;
};

}  // namespace kvr
