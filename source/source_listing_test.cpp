#include "source/source_listing.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

std::vector<std::string> read_all_lines(test_parser& t) {
  std::vector<std::string> lines;
  for (;;) {
    t.source().read_source_line(t.report());
    if (t.source().end_of_source()) return lines;
    lines.push_back(std::string(t.source().source_line()));
  }
}

TEST(source_listing, reads_text_as_dos) {
  struct row {
    std::string raw;
    std::vector<std::string> lines;
  };
  const row rows[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\n", {"a\rb"}},  // a lone CR is an ordinary character
      {"a\nb\x1A"
       "c\nd\n",
       {"a", "b"}},  // 1Ah ends the file
      {"last", {"last"}},
      {"", {}},
  };
  for (const row& r : rows) {
    test_parser t(r.raw);
    EXPECT_EQ(read_all_lines(t), r.lines) << r.raw;
  }
}

TEST(source_listing, long_lines_are_read_in_pieces_of_254) {
  test_parser t(std::string(300, 'x') + "\n", true);
  const auto lines = read_all_lines(t);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 254u);
  EXPECT_EQ(lines[1].size(), 46u);
  EXPECT_EQ(t.source().line_number(), 2);
  EXPECT_EQ(t.output(),
            "   1.\t" + std::string(254, 'x') + "\n   2.\t" + std::string(46, 'x') + "\n");
}

TEST(source_listing, pieces_keep_their_place_in_the_file) {
  struct place {
    std::int64_t file_line;
    std::size_t column_offset;
  };
  struct row {
    std::string raw;
    std::vector<place> pieces;
  };
  const row rows[] = {
      {"a\nb\n", {{1, 0}, {2, 0}}},
      {std::string(300, 'x') + "\nb\n", {{1, 0}, {1, 254}, {2, 0}}},
      {std::string(253, 'x') + "\nb\n", {{1, 0}, {2, 0}}},  // the line feed fits the piece
      {std::string(254, 'x') + "\nb\n", {{1, 0}, {1, 254}, {2, 0}}},  // it needs a piece of its own
      {std::string(600, 'x') + "\r\nb", {{1, 0}, {1, 254}, {1, 508}, {2, 0}}},
  };
  for (const row& r : rows) {
    test_parser t(r.raw);
    std::vector<place> seen;
    for (t.source().read_source_line(t.report()); !t.source().end_of_source();
         t.source().read_source_line(t.report())) {
      const source_cursor at = t.source().cursor_at(0);
      seen.push_back({at.file_line_number, at.file_column_offset});
    }
    ASSERT_EQ(seen.size(), r.pieces.size()) << r.raw.size();
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].file_line, r.pieces[i].file_line) << r.raw.size() << " piece " << i;
      EXPECT_EQ(seen[i].column_offset, r.pieces[i].column_offset) << r.raw.size() << " piece " << i;
    }
  }
}

TEST(source_listing, cleans_line_for_scanner) {
  struct row {
    std::string raw;
    std::string scan;    // what the scanner sees: up to a comment or a quoted NUL
    std::string source;  // the line that reports show
  };
  const row rows[] = {
      {"a\tb\n", "a b", "a\tb"},
      // Quotes are tracked inside comments too: the line ends inside one.
      {"a;comment 'x\n", "a", "a;comment 'x\n"},
      {"a;it''s\r\n", "a", "a;it''s"},
      {"'a;b' c\n", "'a;b' c", "'a;b' c"},
      {"'it''s;' x\n", "'it''s;' x", "'it''s;' x"},
      {"\"a'b\"\n", "\"a'b\"", "\"a'b\""},
      {"\xC1\x80z\n", "A z", "\xC1\x80z"},     // outside quotes: low 7 bits, controls blank
      {"'\xC1\t'\n", "'\xC1\t'", "'\xC1\t'"},  // inside: unchanged
      {"'open\n", "'open\n", "'open\n"},       // the line feed stays inside open quotes
      {"'open\r\n", "'open\n", "'open\n"},
      // A NUL ends what the scanner sees in quoted text, and always the shown line.
      {std::string("'a\0b' c\n", 8), "'a", "'a"},
      {std::string("a\0b\n", 4), "a b", "a"},
  };
  for (const row& r : rows) {
    test_parser t(r.raw);
    t.source().read_source_line(t.report());
    EXPECT_EQ(t.source().scan_line(), r.scan) << r.raw;
    EXPECT_EQ(t.source().source_line(), r.source) << r.raw;
  }
}

// The cleaning rules one byte at a time, as the scanner is to see a line.
std::string cleaned_by_the_rules(std::string_view line, bool ends_line) {
  std::string seen;
  unsigned char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (quote != 0) {
      if (byte == 0) return seen;
      seen += static_cast<char>(byte);
      if (byte != quote) continue;
      if (i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) == quote) {
        seen += static_cast<char>(quote);
        ++i;
      } else {
        quote = 0;
      }
      continue;
    }
    const unsigned char low = byte & 0x7F;
    if (low == ';') return seen;
    if (low == '\'' || low == '"') quote = low;
    seen += static_cast<char>(low < 0x20 ? ' ' : low);
  }
  if (quote != 0 && ends_line) seen += '\n';
  return seen;
}

// Lines of every length, dense with the bytes that the cleaning looks at,
// wherever they fall in the machine words the line is copied in.
TEST(source_listing, cleaning_follows_the_rules_at_every_place_in_a_line) {
  static constexpr char alphabet[] = "ab ;;''\"\"\t\0\xA7\xA2\xBB\xE9\x7F(";
  std::mt19937 random(5);
  std::vector<std::string> lines;
  std::string text;
  for (int n = 0; n < 3000; ++n) {
    std::string line(random() % 250, ' ');
    for (char& c : line) c = alphabet[random() % (sizeof alphabet - 1)];
    text += line + "\n";
    lines.push_back(line);
  }
  text.pop_back();  // the last line ends without a line feed
  test_parser t(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    t.source().read_source_line(t.report());
    ASSERT_FALSE(t.source().end_of_source());
    EXPECT_EQ(t.source().scan_line(), cleaned_by_the_rules(lines[n], n + 1 < lines.size()))
        << "line " << n + 1;
  }
}

TEST(source_listing, listing_marks_lines_read_while_suppressed) {
  test_parser t("one\ntwo\n", true);
  t.source().read_source_line(t.report());
  t.report().report_error_plain("x");
  t.source().read_source_line(t.report());
  EXPECT_EQ(t.output(), "   1.\tone\n\n****** Error: x  ******\n   2*\ttwo\n");
  EXPECT_EQ(t.report().suppressed_line_count(), 1);
}

}  // namespace
}  // namespace kvr
