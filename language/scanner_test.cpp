/*
 * Runs the scanner over short sources and checks both what a call answers and where the position
 * stands afterwards, since the parsers rely on a failed match leaving the item in place. Where an
 * error is reported, the exact listing is compared too, with its caret.
 */
#include "language/scanner.h"

#include <gtest/gtest.h>

#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

TEST(scanner, keywords_match_whole_words_without_case) {
  struct row {
    const char* text;
    bool matches;
    char after;  // what stands at the position afterwards
  };
  // A "(" ends a word but a digit continues it, so "Menu(" matches and "menu1" doesn't; "men" ends
  // before the keyword does.
  const row rows[] = {
      {"MENU x", true, 'x'},        {"Menu(", true, '('},  {"menu", true, 0},
      {"menus", false, 'm'},        {"menu1", false, 'm'}, {"men", false, 'm'},
      {"\n\n   menu x", true, 'x'},  // reads on across lines
  };
  for (const row& r : rows) {
    test_parser t(r.text);
    EXPECT_EQ(t.scan().accept_keyword("menu"), r.matches) << r.text;
    EXPECT_EQ(t.scan().skip_blanks(), static_cast<unsigned char>(r.after)) << r.text;
  }
}

TEST(scanner, literals_match_as_prefixes) {
  test_parser t(",x &D1");
  EXPECT_TRUE(t.scan().accept_literal(","));
  EXPECT_FALSE(t.scan().accept_literal(","));
  EXPECT_TRUE(t.scan().accept_keyword("x"));
  // test_literal consumes nothing, so the same "&d" can be accepted next. The "1" right behind it
  // would stop a keyword, but not a literal.
  EXPECT_EQ(t.scan().test_literal("&d"), 2u);
  EXPECT_TRUE(t.scan().accept_literal("&d"));
  EXPECT_EQ(t.scan().current_char(), '1');
}

TEST(scanner, names_keep_twelve_characters) {
  test_parser t("abcdefghijklmno: _x9 9");
  const auto long_name = t.scan().read_name();
  ASSERT_TRUE(long_name);
  EXPECT_EQ(long_name->text, "abcdefghijkl");
  EXPECT_EQ(long_name->hash, hash_of_word("ABCDEFGHIJKL"));  // letters folded, the rest cut off
  EXPECT_EQ(t.scan().current_char(), ':');
  t.scan().take_char();
  EXPECT_EQ(t.scan().read_name()->text, "_x9");
  EXPECT_EQ(t.scan().read_name(), std::nullopt);  // a digit starts no name
  EXPECT_EQ(t.scan().current_char(), '9');
}

TEST(scanner, reads_signed_sixteen_bit_numbers) {
  struct row {
    const char* text;
    std::optional<std::int16_t> value;
  };
  // 40000 wraps to 40000 - 65536 = -25536; "- 7" shows that blanks may follow a sign.
  const row rows[] = {
      {"- 7", -7},       {"-7", -7}, {"+-7", -7},          {"--7", 7},
      {"40000", -25536}, {"0", 0},   {"-x", std::nullopt}, {"", std::nullopt},
  };
  for (const row& r : rows) {
    test_parser t(r.text);
    EXPECT_EQ(t.scan().read_number(), r.value) << r.text;
  }
  test_parser consumed("-word");
  EXPECT_FALSE(consumed.scan().read_number());
  EXPECT_EQ(consumed.scan().current_char(), 'w');  // the sign stays consumed
}

TEST(scanner, skip_item_skips_one_item) {
  struct row {
    const char* text;
    char after;
  };
  // In the group row the depth goes 1, 2 at the inner "(", stays 2 over 'b)', then 1 and 0 at the
  // two closing ones.
  const row rows[] = {
      {"name123 x", 'x'},
      {"'quoted '' text' x", 'x'},
      {"( a ( 'b)' ) \n c ) x", 'x'},  // a group, across lines and over quotes
      {"!x", 'x'},
  };
  for (const row& r : rows) {
    test_parser t(r.text);
    t.scan().skip_item();
    // No skip_blanks is needed here: skip_item has already passed the blanks after the item.
    EXPECT_EQ(t.scan().current_char(), static_cast<unsigned char>(r.after)) << r.text;
  }
}

// The first error holds back later ones, yet the end of the source inside the group must still be
// reported. The three lines counted are "(a", "b" and "c", which the output doesn't show.
TEST(scanner, open_group_at_end_of_source_is_reported) {
  test_parser t("x\n(a\nb\nc\n");
  t.scan().skip_blanks();
  t.get().error_at_cursor("first");
  t.scan().take_char();
  t.scan().skip_item();
  EXPECT_TRUE(t.scan().end_of_source());
  EXPECT_EQ(t.report().error_count(), 2);
  EXPECT_EQ(t.output(),
            "   1.\tx\n"
            "    \t^\n"
            "****** Error: first  ******\n"
            "\n"
            "****** Error: Eof Encountered - 3 Lines Ignored  ******\n");
  // The second error has switched suppression on again, after skip_group cleared it.
  EXPECT_TRUE(t.report().reports_suppressed());
}

// A call for each of the 200000 levels could overflow the stack. The depth also goes far beyond
// kept_groups, which doesn't matter because skip_group counts on its own.
TEST(scanner, deep_nesting_needs_no_stack) {
  const std::string deep = std::string(200000, '(') + std::string(200000, ')') + " x";
  test_parser t(deep);
  t.scan().skip_item();
  EXPECT_EQ(t.scan().current_char(), 'x');
}

TEST(scanner, expect_literal_reports_and_skips) {
  test_parser t("menu word )");
  t.scan().accept_keyword("menu");
  // The caret stands under "word", found where the "(" was due; that word is then skipped as one
  // item, which leaves ")" next.
  t.scan().expect_literal("(");
  EXPECT_EQ(t.output(),
            "   1.\tmenu word )\n"
            "    \t     ^\n"
            "****** Error: Missing required (  ******\n");
  EXPECT_EQ(t.scan().current_char(), ')');
}

// The first attempt already uses up the blanks and the line. The later ones must fail in the same
// way, without moving or looping.
TEST(scanner, everything_fails_at_end_of_source) {
  test_parser t("  \n");
  EXPECT_FALSE(t.scan().accept_literal("("));
  EXPECT_FALSE(t.scan().accept_keyword("menu"));
  EXPECT_EQ(t.scan().test_literal(")"), 0u);
  EXPECT_FALSE(t.scan().read_name());
  EXPECT_EQ(t.scan().current_char(), 0);
  EXPECT_TRUE(t.scan().end_of_source());
}

}  // namespace
}  // namespace kvr
