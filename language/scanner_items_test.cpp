#include "language/scanner_items.h"

#include <gtest/gtest.h>

#include <string>

namespace kvr {
namespace {

// Every item of `source` as "KIND LINE:COLUMN+LENGTH", one after another:
// w a word, q quoted text (Q when its line ends it), c a character, u unread
// text ("u3:5+" when it runs to its line's end).
std::string items_of(std::string_view source) {
  scanned_items items(source);
  std::string shown;
  while (const auto item = items.next()) {
    const char kinds[] = {'w', 'q', 'c', 'u'};
    char kind = kinds[static_cast<int>(item->kind)];
    if (item->open) kind = 'Q';
    shown += std::string(shown.empty() ? "" : " ") + kind + std::to_string(item->start.line) + ":" +
             std::to_string(item->start.column) + "+";
    if (item->length != scanned_item::to_line_end) shown += std::to_string(item->length);
  }
  return shown;
}

TEST(scanned_items, are_what_the_scanner_reads_where_it_reads_them) {
  using namespace std::string_literals;
  const std::string long_remark = ";" + std::string(253, 'x');
  const struct {
    std::string source;
    std::string items;
  } cases[] = {
      {"", ""},
      {"m: menu(x1 'a''b')", "w1:1+1 c1:2+1 w1:4+4 c1:8+1 w1:9+2 q1:12+6 c1:18+1 u1:19+"},
      // A remark and what follows a NUL in quoted text are unread; a line
      // read in pieces goes on at the next piece, whatever the one before was.
      {"a ;b 'c\n\nd", "w1:1+1 u1:3+ u2:1+ w3:1+1 u3:2+"},
      {"'a\0b' c"s, "Q1:1+2 u1:3+"},
      {long_remark + "zz", "u1:1+254 w1:255+2 u1:257+"},
      // Quoted text that its line ends; outside it only 7 bits count.
      {"'ab\nc", "Q1:1+4 u1:5+ w2:1+1 u2:2+"},
      {"\xE1\xA7x'\r\n\x1A"
       "after",
       "w1:1+1 q1:2+3 u1:5+"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(items_of(c.source), c.items) << c.source;
  }
}

TEST(scanned_items, a_run_before_a_character_is_one_item) {
  scanned_items items("[pg up] x");
  EXPECT_EQ(items.next()->text, "[");
  const scanned_item key = items.take_run_before(']');
  EXPECT_EQ(key.text, "pg up");
  EXPECT_EQ(key.start.column, 2u);
  EXPECT_EQ(items.next()->text, "]");
  EXPECT_EQ(items.next()->text, "x");
}

}  // namespace
}  // namespace kvr
