#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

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
      : source_(source), report_(report), text_(source.scan_text()), at_(text_) {}

  unsigned char current_char() const { return *at_; }
  unsigned char next_char() const { return current_char() == 0 ? 0 : at_[1]; }
  unsigned char take_char() {
    const unsigned char c = current_char();
    if (c != 0) ++at_;
    return c;
  }
  unsigned char take_char_across_lines();
  // Returns the current byte after the blanks: 0 only at the end of the source.
  unsigned char skip_blanks() {
    while (current_char() == ' ') ++at_;
    return current_char() != 0 ? current_char() : skip_lines();
  }

  // The parsers ask for punctuation far more often than for anything else:
  // these are inline, and most tests end at the first character.
  std::size_t test_literal(text_view literal) {
    skip_blanks();
    if (fold(current_char()) != fold(literal[0])) return 0;
    return literal.size() == 1 ? 1 : match_here(literal);
  }
  bool accept_literal(text_view literal) {
    const std::size_t length = test_literal(literal);
    at_ += length;
    return length != 0;
  }
  void expect_literal(text_view literal) {
    if (!accept_literal(literal)) report_missing(literal);
  }
  bool accept_keyword(text_view keyword);
  // The "(" that opens a group and the ")" that closes it, each reported
  // when missing as expect_literal reports it. Every parser closes each
  // group it opens, so the scanner knows the groups open at any place: a
  // report made inside one can name where it was opened.
  void open_group();
  void close_group();
  // The place of the "(" of the innermost group still open; null when none is
  // (and in a build without notes).
  const source_place* open_group_place() const;

  // The word at the position after the blanks, the run of name characters
  // there (empty when none); nothing is consumed.
  std::string_view peek_word();
  // Consumes the word at the position when `index` finds it: its index in the
  // table, or word_index's not_found.
  template <const auto& table, auto member>
  int accept_word(const word_index<table, member>& index) {
    const std::string_view word = peek_word();
    const int found = index.find(word);
    if (found != index.not_found) at_ += word.size();
    return found;
  }
  // Consumes `count` characters of the current line, which the caller has seen.
  void advance(std::size_t count) { at_ += count; }
  // The rest of the current line from the position; a 0 byte follows it.
  const unsigned char* rest() const { return at_; }
  // How many characters of the current line stand between the position and
  // the next `c` (all the rest of the line when no `c` follows). The runs
  // asked for are short: a loop beats a library call.
  std::size_t run_before(unsigned char c) const {
    const unsigned char* at = rest();
    std::size_t run = 0;
    while (at[run] != c && at[run] != 0) ++run;
    return run;
  }

  // A name as labels keep it: its first name_significant_length characters,
  // valid until the next line is read, and their hash_of_word.
  struct name {
    std::string_view text;
    std::uint32_t hash = 0;
  };
  // The name at the position after the blanks, consumed whole (the characters
  // past the significant ones too); none when no name starts there.
  std::optional<name> read_name();
  std::optional<std::int16_t> read_number();
  void skip_item();
  // Consumes the item at the position, which is no blank: a run of name
  // characters, quoted text, or one character; reads no further line. False
  // for quoted text that the line ends before its closing quote.
  bool take_item();
  // Moves to the start of the next line, whatever is left of this one; false
  // at the end of the source.
  bool next_line() {
    if (!source_.end_of_source()) read_next_line();
    return !source_.end_of_source();
  }

  bool end_of_source() const { return source_.end_of_source(); }
  const source_listing& source() const { return source_; }
  // Where the scanner stands in the current line, counted from 0.
  std::size_t position_in_line() const { return position(); }
  reports& report() { return report_; }
  // Where the scanner stands, for a report that points at it.
  source_cursor cursor() const { return source_.cursor_at(position()); }
  // Where the scanner stands, as an editor counts it.
  source_place place() const { return source_.place_at(position()); }
  // The same for `at`, a byte of the current line.
  source_place place_of(const unsigned char* at) const {
    return source_.place_at(static_cast<std::size_t>(at - text_));
  }
  // A statement begins where the scanner stands.
  void begin_statement() { report_.begin_statement(source_, position()); }

 private:
  std::size_t position() const { return static_cast<std::size_t>(at_ - text_); }
  std::string_view rest_of_line() const {
    const std::size_t position = this->position();
    return source_.scan_line().substr(
        position < source_.scan_line().size() ? position : source_.scan_line().size());
  }
  void read_next_line();
  unsigned char skip_lines();
  std::size_t match_here(text_view literal) const;
  void report_missing(text_view literal);
  // The groups open, innermost last; deeper ones are counted, not kept.
  static constexpr std::size_t kept_groups = 8;
  std::size_t group_depth_ = 0;
  source_place groups_[notes_built ? kept_groups : 1];
  void skip_simple_item();
  bool skip_quoted();
  void skip_group();

  source_listing& source_;
  reports& report_;
  // The cleaned current line, which the listing keeps in one place.
  const unsigned char* text_;
  // Where the scanner stands in the current line; only the scanner moves it.
  const unsigned char* at_;
};

}  // namespace kvr
