/*
 * Moves one pointer, at_, through the cleaned current line, whose closing 0 byte stops the loops
 * here. When only blanks are left, skip_lines has the listing read on, so callers see one stream
 * of items across lines. A literal or keyword that doesn't match leaves the position on the item
 * it was tried against, and the next attempt starts there. A missing literal is reported, then one
 * item is skipped so that the parser can go on.
 */
#include "language/scanner.h"

#include "language/report_notes.h"

namespace kvr {

namespace {

unsigned char byte_at(std::string_view text, std::size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

}  // namespace

// An empty literal gives 0, the same as a mismatch.
std::size_t match_prefix(std::string_view text, std::string_view literal) {
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (fold(byte_at(text, i)) != fold(static_cast<unsigned char>(literal[i]))) return 0;
  }
  return literal.size();
}

std::size_t match_word(std::string_view text, std::string_view word) {
  if (match_prefix(text, word) != word.size()) return 0;
  if (is_name_char(byte_at(text, word.size()))) return 0;
  return word.size();
}

// Each line replaces the last in the same buffer, so a pointer or view into the old line must not
// be used after this.
void scanner::read_next_line() {
  source_.read_source_line(report_);
  at_ = text_;
}

// Unlike skip_blanks, this hands out blanks as characters; it loops because a line just read may
// be empty.
unsigned char scanner::take_char_across_lines() {
  while (current_char() == 0) {
    if (source_.end_of_source()) return 0;
    read_next_line();
  }
  return take_char();
}

// At the end of the current line: on to the next line that holds more than blanks.
unsigned char scanner::skip_lines() {
  for (;;) {
    const unsigned char c = current_char();
    if (c == ' ') {
      ++at_;
    } else if (c != 0 || source_.end_of_source()) {
      return c;
    } else {
      read_next_line();
    }
  }
}

std::size_t scanner::match_here(text_view literal) const {
  const unsigned char* at = rest();
  for (std::size_t i = 0; i < literal.size(); ++i) {
    // The line's 0 byte ends the comparison: no literal holds one.
    if (fold(at[i]) != fold(static_cast<unsigned char>(literal[i]))) return 0;
  }
  return literal.size();
}

bool scanner::accept_keyword(text_view keyword) {
  skip_blanks();
  const std::size_t length = match_word(rest_of_line(), keyword);
  at_ += length;
  return length != 0;
}

// The report and its note point at the cursor, so both come before skip_item moves it.
void scanner::report_missing(text_view literal) {
  report_.report_error_at_cursor(cursor(), "Missing required %s", {literal});
  if constexpr (notes_built) note_missing(*this, report_, literal);
  skip_item();
}

// The depth grows even when the "(" turns out missing, so that the matching close_group stays in
// step.
void scanner::open_group() {
  if constexpr (notes_built) {
    skip_blanks();
    if (group_depth_ < kept_groups) groups_[group_depth_] = place();
    ++group_depth_;
  }
  expect_literal("(");
}

// The depth drops only after the ")" was asked for: while a missing one is reported,
// open_group_place still names this group.
void scanner::close_group() {
  expect_literal(")");
  if constexpr (notes_built) {
    if (group_depth_ > 0) --group_depth_;
  }
}

// At depth 9 the answer is null, not the eighth group's place, which would be the wrong "("; back
// at depth 8 it is groups_[7] again.
const source_place* scanner::open_group_place() const {
  if (!notes_built || group_depth_ == 0 || group_depth_ > kept_groups) return nullptr;
  return &groups_[group_depth_ - 1];
}

std::string_view scanner::peek_word() {
  skip_blanks();
  const unsigned char* at = rest();
  std::size_t length = 0;
  while (is_name_char(at[length])) ++length;
  return {reinterpret_cast<const char*>(at), length};
}

// One pass over the name: its significant characters are hashed as they are
// measured, the rest only skipped.
std::optional<scanner::name> scanner::read_name() {
  if (!is_name_start(skip_blanks())) return std::nullopt;
  const unsigned char* at = rest();
  word_hash hash;
  std::size_t length = 0;
  // The text keeps the letters as written; only the hash is folded.
  for (unsigned char folded;
       length < name_significant_length && (folded = name_folds[at[length]]) != 0; ++length) {
    hash.add_folded(folded);
  }
  at_ += length;
  while (is_name_char(current_char())) ++at_;
  return name{{reinterpret_cast<const char*>(at), length}, hash.value()};
}

std::optional<std::int16_t> scanner::read_number() {
  bool negative = false;
  // Each "-" flips the sign, and blanks may stand between signs: "--7" gives 7.
  for (bool found_sign = true; found_sign;) {
    found_sign = accept_literal("+");
    if (accept_literal("-")) {
      negative = !negative;
      found_sign = true;
    }
  }
  if (!is_digit(current_char())) return std::nullopt;
  std::uint16_t value = 0;
  while (is_digit(current_char())) {
    // The value is kept modulo 65536, so 40000 comes back as -25536 and 65536 as 0.
    value = static_cast<std::uint16_t>(value * 10 + ((take_char() & 0x7F) - '0'));
  }
  if (negative) value = static_cast<std::uint16_t>(-value);
  return static_cast<std::int16_t>(value);
}

bool scanner::skip_quoted() {
  const unsigned char quote = take_char();
  for (unsigned char c = current_char(); c != 0; c = current_char()) {
    if (c == quote) {
      // A doubled quote stands for one inside the text: both are taken and the loop goes on. A
      // single one is left for the last take_char, which returns 0 only if the line ended first.
      if (next_char() != quote) break;
      take_char();
    }
    take_char();
  }
  return take_char() != 0;
}

bool scanner::take_item() {
  const unsigned char c = current_char();
  if (is_name_char(c)) {
    while (is_name_char(current_char())) take_char();
  } else if (is_quote_char(c)) {
    return skip_quoted();
  } else {
    take_char();
  }
  return true;
}

// Names, numbers, quoted text and single characters: everything but a group.
void scanner::skip_simple_item() {
  skip_blanks();
  take_item();
}

// Skips to the ")" that closes a group already opened, however deep the
// nesting: a depth count, not recursion, so no input can exhaust the stack.
void scanner::skip_group() {
  for (std::int64_t depth = 1; depth > 0;) {
    if (source_.end_of_source()) {
      // An earlier error may still be holding reports back; without this the message could be
      // lost. The count is read afterwards, so clearing must leave it intact.
      report_.clear_suppression();
      report_.report_error_plain("Eof Encountered - %d Lines Ignored",
                                 {report_.suppressed_line_count()});
      return;
    }
    if (accept_literal("(")) {
      ++depth;
    } else if (accept_literal(")")) {
      --depth;
    } else {
      // Quoted text goes as one item, so a ")" inside it doesn't change the depth.
      skip_simple_item();
      skip_blanks();
    }
  }
}

void scanner::skip_item() {
  const unsigned char c = skip_blanks();
  if (!is_name_char(c) && !is_quote_char(c) && accept_literal("(")) {
    skip_group();
  } else {
    skip_simple_item();
  }
  // Leaves the position on the next item, or at the end of the source.
  skip_blanks();
}

}  // namespace kvr
