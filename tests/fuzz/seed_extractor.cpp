// Pulls menu sources out of unit tests to seed the fuzzer: each run of
// adjacent C++ string literals outside comments and preprocessor lines is one
// seed, decoded the way the compiler of the tests would decode it. Texts that
// are not menu sources (expected messages) cost the fuzzer nothing.
//
// Usage: seed_extractor OUTPUT_FOLDER TEST_SOURCE...
#include <cctype>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/files.h"

namespace {

// Expects a hexadecimal digit, which read_escape tests before calling; 'B' and 'b' both give 11.
int hex_value(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
}

// Shorter texts are words and punctuation, which the dictionary already offers.
constexpr std::size_t shortest_seed = 4;

// A single forward scan over the text, with no copy kept: the text must outlive the reader. Each
// helper starts with pos_ on the construct it handles and leaves it just after.
class literal_reader {
 public:
  explicit literal_reader(std::string_view text) : text_(text) {}

  // The next run of adjacent string literals, decoded and joined.
  std::optional<std::string> next_group();

 private:
  // Looking ahead past the end gives a 0 character, which matches no token, so callers need not
  // test the bounds. Steps of two may also carry pos_ beyond the end, which is why at_end compares
  // with >=.
  char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
  bool at_end() const { return pos_ >= text_.size(); }
  void skip_to(std::string_view end);
  void skip_directive();
  void skip_char_literal();
  bool skip_blanks_and_comments();
  bool starts_raw_literal() const;
  bool starts_literal() const { return at(pos_) == '"' || starts_raw_literal(); }
  std::string read_literal();
  std::string read_raw_literal();
  std::string read_plain_literal();
  char read_escape();

  std::string_view text_;
  std::size_t pos_ = 0;
  // True while only blanks and comments stand between the last line end and pos_. A # opens a
  // directive only then; the start of the text counts as a line start.
  bool at_line_start_ = true;
};

void literal_reader::skip_to(std::string_view end) {
  const std::size_t found = text_.find(end, pos_);
  pos_ = found == std::string_view::npos ? text_.size() : found + end.size();
}

// A directive ends at a line end that no backslash continues.
void literal_reader::skip_directive() {
  while (!at_end() && at(pos_) != '\n') pos_ += at(pos_) == '\\' ? 2 : 1;
}

// Also passes digit separators (1'000), which never open a literal.
void literal_reader::skip_char_literal() {
  // The character before tells the cases apart; letters count too, for the digits of 0xAB'CD.
  // Taken for an opening quote, a separator would make the scan run on to the next quote and
  // swallow the strings between.
  const bool separator = pos_ > 0 && std::isalnum(static_cast<unsigned char>(at(pos_ - 1)));
  ++pos_;
  if (separator) return;
  while (!at_end() && at(pos_) != '\'') pos_ += at(pos_) == '\\' ? 2 : 1;
  ++pos_;
}

// True when anything but blanks and comments stands at the position.
bool literal_reader::skip_blanks_and_comments() {
  for (;;) {
    if (at_end()) return false;
    const char c = at(pos_);
    if (c == '/' && at(pos_ + 1) == '/') {
      skip_to("\n");
      // skip_to has passed the line end as well, so the flag is set here; the branch for blanks
      // will not see that line end.
      at_line_start_ = true;
    } else if (c == '/' && at(pos_ + 1) == '*') {
      // The flag stays as it was: to the preprocessor a block comment is one space, even when it
      // spans lines.
      skip_to("*/");
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      at_line_start_ = at_line_start_ || c == '\n';
      ++pos_;
    } else {
      return true;
    }
  }
}

bool literal_reader::starts_raw_literal() const {
  if (at(pos_) != 'R' || at(pos_ + 1) != '"') return false;
  return pos_ == 0 || !std::isalnum(static_cast<unsigned char>(at(pos_ - 1)));
}

// Called with pos_ just after the backslash. Takes the whole escape and gives one char.
char literal_reader::read_escape() {
  const char c = at(pos_++);
  switch (c) {
    case 'n':
      return '\n';
    case 't':
      return '\t';
    case 'r':
      return '\r';
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'v':
      return '\v';
    case 'x': {
      int value = 0;
      // Takes every hexadecimal digit that follows, as C++ does, with no limit of two.
      while (std::isxdigit(static_cast<unsigned char>(at(pos_)))) {
        value = value * 16 + hex_value(at(pos_++));
      }
      return static_cast<char>(value);
    }
    default:
      break;
  }
  // Quotes and backslashes come this way and stand for themselves.
  if (c < '0' || c > '7') return c;
  int value = c - '0';
  // At most three octal digits: \101 goes 1, 8, 65 and gives 'A', and a fourth digit would be
  // plain text.
  for (int digits = 1; digits < 3 && at(pos_) >= '0' && at(pos_) <= '7'; ++digits) {
    value = value * 8 + (at(pos_++) - '0');
  }
  return static_cast<char>(value);
}

std::string literal_reader::read_plain_literal() {
  std::string text;
  ++pos_;
  while (!at_end() && at(pos_) != '"') {
    const char c = at(pos_++);
    // An escaped quote is consumed by read_escape, so the loop's test never takes it for the end
    // of the literal.
    text.push_back(c == '\\' ? read_escape() : c);
  }
  ++pos_;
  return text;
}

std::string literal_reader::read_raw_literal() {
  pos_ += 2;
  const std::size_t open = text_.find('(', pos_);
  if (open == std::string_view::npos) {
    pos_ = text_.size();
    return {};
  }
  // The delimiter between the quote and the parenthesis must come back at the end, so R"x(a)b)x"
  // closes at )x" and gives a)b. Backslashes are left as they are.
  const std::string close = ")" + std::string(text_.substr(pos_, open - pos_)) + "\"";
  const std::size_t end = text_.find(close, open + 1);
  const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
  std::string text(text_.substr(open + 1, stop - open - 1));
  pos_ = stop == text_.size() ? stop : stop + close.size();
  return text;
}

std::string literal_reader::read_literal() {
  return starts_raw_literal() ? read_raw_literal() : read_plain_literal();
}

std::optional<std::string> literal_reader::next_group() {
  while (skip_blanks_and_comments()) {
    // Saved before it is cleared: whatever stands here ends the line's start, but the test for #
    // needs to know how it was.
    const bool line_start = at_line_start_;
    at_line_start_ = false;
    if (line_start && at(pos_) == '#') {
      skip_directive();
    } else if (starts_literal()) {
      std::string group = read_literal();
      while (skip_blanks_and_comments() && starts_literal()) group += read_literal();
      // An empty literal gives an empty string, which is still a group; only the end of the text
      // gives nullopt.
      return group;
    } else if (at(pos_) == '\'') {
      skip_char_literal();
    } else {
      ++pos_;
    }
  }
  return std::nullopt;
}

int extract(const std::filesystem::path& folder, const std::filesystem::path& source) {
  const std::string text = test_support::read_file(source);
  literal_reader reader(text);
  int written = 0;
  while (const std::optional<std::string> group = reader.next_group()) {
    // Skipped before the number is used, so the names run on without gaps: a source a_test.cpp
    // gives a_test-0.kvr, a_test-1.kvr and so on.
    if (group->size() < shortest_seed) continue;
    const auto name = source.stem().string() + "-" + std::to_string(written++) + ".kvr";
    test_support::write_file(folder / name, *group);
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  // Only the folder is required; with no test sources it is still created and the count is 0.
  if (argc < 2) {
    std::cerr << "usage: seed_extractor OUTPUT_FOLDER TEST_SOURCE...\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  int total = 0;
  for (int i = 2; i < argc; ++i) total += extract(folder, argv[i]);
  std::cout << total << " seeds from " << argc - 2 << " test sources\n";
  return 0;
}
