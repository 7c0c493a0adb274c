#pragma once

// The notes that follow an error in the editor form: the item found where
// the error was made, what could stand there, the word of the language's
// tables nearest to it, and the "(" of a group left open. The words come
// from the tables the parsers read with, never from lists of their own.

#include <cstddef>
#include <span>
#include <string_view>

#include "language/parser.h"

namespace kvr {

// The words a place takes, as a note lists them.
class word_choices {
 public:
  virtual std::size_t size() const = 0;
  virtual std::string_view word(std::size_t index) const = 0;

 protected:
  ~word_choices() = default;
};

// The words of a table: `member` of each entry.
template <typename Entry>
class table_words final : public word_choices {
 public:
  table_words(std::span<const Entry> entries, std::string_view Entry::*member)
      : entries_(entries), member_(member) {}
  std::size_t size() const override { return entries_.size(); }
  std::string_view word(std::size_t index) const override { return entries_[index].*member_; }

 private:
  std::span<const Entry> entries_;
  std::string_view Entry::*member_;
};

// What a place takes: "a menu takes" and its words, and what else may stand
// there ("a label and ':'"), written after the words with "or".
struct expectation {
  text_view takes;
  const word_choices& words;
  text_view also = std::string_view{};
};

// Edit distance of two words, letters in any case, a swap of two neighbours
// counting one: how far a misspelt word is from a table's word.
std::size_t word_distance(std::string_view a, std::string_view b);
// The word of `words` nearest to `found`, when it is near enough to be what
// was meant; empty otherwise.
std::string_view nearest_word(std::string_view found, const word_choices& words);

// After an error at the scanner's position where `expected` was due:
// "found 'itme'; a menu takes title, footer, item, width or position; did
// you mean 'item'?", and, when what was found belongs outside the innermost
// group still open (the end of the source, or a word of another table), a
// note at that group's "(" that it is not closed.
void note_expected(parser& p, const expectation& expected);

// After "Missing required X" at the scanner's position: what was found, and
// for a missing ")" the "(" it would close.
void note_missing(scanner& scan, reports& report, std::string_view literal);

// After an error at the scanner's position: "found X where EXPECTED was expected".
void note_found(parser& p, text_view expected);

// After an error that a wrong key name made: the nearest of the key names.
void note_key_name(parser& p, std::string_view found);

// A note at the "(" of `group` that it is not closed.
void note_open_group(scanner& scan, reports& report, const source_place& group);

}  // namespace kvr
