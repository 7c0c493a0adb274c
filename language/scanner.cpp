#include "language/scanner.h"

namespace kvr {

namespace {

unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

unsigned char byte_at(std::string_view text, std::size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

}  // namespace

bool is_name_start(unsigned char c) {
  c &= 0x7F;
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool is_digit(unsigned char c) {
  c &= 0x7F;
  return c >= '0' && c <= '9';
}

bool is_name_char(unsigned char c) { return is_name_start(c) || is_digit(c); }

bool is_quote_char(unsigned char c) { return c == '\'' || c == '"'; }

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

std::string_view scanner::rest_of_line() const {
  const std::string& line = source_.scan_line();
  if (position_ >= line.size()) return {};
  std::string_view rest(line);
  rest.remove_prefix(position_);
  return rest.substr(0, rest.find('\0'));
}

void scanner::read_next_line() {
  source_.read_source_line(report_);
  position_ = 0;
}

unsigned char scanner::next_char() const {
  if (current_char() == 0) return 0;
  return source_.scan_char(position_ + 1);
}

unsigned char scanner::take_char() {
  const unsigned char c = current_char();
  if (c != 0) ++position_;
  return c;
}

unsigned char scanner::take_char_across_lines() {
  while (current_char() == 0) {
    if (source_.end_of_source()) return 0;
    read_next_line();
  }
  return take_char();
}

unsigned char scanner::skip_blanks() {
  for (;;) {
    const unsigned char c = current_char();
    if (c == 0) {
      if (source_.end_of_source()) return 0;
      read_next_line();
    } else if (c == ' ') {
      take_char();
    } else {
      return c;
    }
  }
}

std::size_t scanner::test_literal(std::string_view literal) {
  skip_blanks();
  return match_prefix(rest_of_line(), literal);
}

bool scanner::accept_literal(std::string_view literal) {
  const std::size_t length = test_literal(literal);
  position_ += length;
  return length != 0;
}

bool scanner::accept_keyword(std::string_view keyword) {
  skip_blanks();
  const std::size_t length = match_word(rest_of_line(), keyword);
  position_ += length;
  return length != 0;
}

void scanner::expect_literal(std::string_view literal) {
  if (accept_literal(literal)) return;
  report_.report_error_at_cursor(cursor(), "Missing required %s", {literal});
  skip_item();
}

std::optional<std::string> scanner::read_name() {
  if (!is_name_start(skip_blanks())) return std::nullopt;
  std::string name;
  while (is_name_char(current_char())) {
    const unsigned char c = take_char();
    if (name.size() < name_significant_length) name.push_back(static_cast<char>(c));
  }
  return name;
}

std::optional<std::pair<std::string, unsigned char>> scanner::peek_name() {
  if (!is_name_start(skip_blanks())) return std::nullopt;
  const std::string_view rest = rest_of_line();
  std::size_t length = 0;
  while (is_name_char(byte_at(rest, length))) ++length;
  std::string name(rest.substr(0, std::min(length, name_significant_length)));
  return std::pair{std::move(name), byte_at(rest, length)};
}

std::optional<std::int16_t> scanner::read_number() {
  bool negative = false;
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
    value = static_cast<std::uint16_t>(value * 10 + ((take_char() & 0x7F) - '0'));
  }
  if (negative) value = static_cast<std::uint16_t>(-value);
  return static_cast<std::int16_t>(value);
}

void scanner::skip_quoted() {
  const unsigned char quote = take_char();
  for (unsigned char c = current_char(); c != 0; c = current_char()) {
    if (c == quote) {
      if (next_char() != quote) break;
      take_char();
    }
    take_char();
  }
  take_char();
}

// Names, numbers, quoted text and single characters: everything but a group.
void scanner::skip_simple_item() {
  const unsigned char c = skip_blanks();
  if (is_name_char(c)) {
    while (is_name_char(current_char())) take_char();
  } else if (is_quote_char(c)) {
    skip_quoted();
  } else {
    take_char();
  }
}

// Skips to the ")" that closes a group already opened, however deep the
// nesting: a depth count, not recursion, so no input can exhaust the stack.
void scanner::skip_group() {
  for (std::int64_t depth = 1; depth > 0;) {
    if (source_.end_of_source()) {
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
  skip_blanks();
}

}  // namespace kvr
