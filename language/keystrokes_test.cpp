#include "language/keystrokes.h"

#include <gtest/gtest.h>

#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

using codes = std::vector<std::uint16_t>;

TEST(read_text, quoted_texts) {
  struct row {
    const char* source;
    std::optional<std::string> text;
    const char* report;  // the whole report: "" when none
  };
  const row rows[] = {
      {"'It''s'", "It's", ""},
      {"\"say 'hi'\"", "say 'hi'", ""},
      {"''", "", ""},
      {"  x", std::nullopt, ""},
      // The line feed of a line that ends inside quotes is part of the text,
      // and of the line the report shows.
      {"'open\nnext'", "open\n",
       "   1.\t'open\n"
       "\n"
       "    \t      ^\n"
       "****** Error: String terminated incorrectly  ******\n"},
  };
  for (const row& r : rows) {
    test_parser t(r.source);
    EXPECT_EQ(text_of(read_text(t.get())), r.text) << r.source;
    EXPECT_EQ(t.report().error_count(), *r.report ? 1 : 0) << r.source;
    EXPECT_EQ(t.output(), r.report) << r.source;
  }
}

// In a UTF-8 source each character of a quoted text is its code page 437
// byte; a character that code page 437 lacks, or bytes that are not UTF-8,
// are an error with the caret under the character's first byte.
TEST(read_text, utf8_texts_become_code_page_437) {
  struct row {
    const char* source;
    std::string text;
    const char* error;   // "" when none
    std::size_t column;  // of the caret, in bytes
  };
  const row rows[] = {
      {"'Caf\u00e9'", "Caf\x82", "", 0},
      {"'\u250c\u2500\u2510 \u263a\u2302 \u00a0'", "\xDA\xC4\xBF \x01\x7F \xFF", "", 0},
      {"'It''s \u00bd'", "It's \xAB", "", 0},
      {"'\x1b\x82'", "\x1b?", "Quoted text is not UTF-8", 2},
      {"'ab\u20ac'", "ab?", "Character U+20AC has no code page 437 form", 3},
      {"'\U0001F600x'", "?x", "Character U+1F600 has no code page 437 form", 1},
      {"'\xC3'", "?", "Quoted text is not UTF-8", 1},
      {"'a\xED\xBF\xBF'", "a???", "Quoted text is not UTF-8", 2},  // the surrogate U+DFFF
  };
  for (const row& r : rows) {
    test_parser t(r.source);
    t.get().charset = source_charset::utf8;
    EXPECT_EQ(text_of(read_text(t.get())), r.text) << r.source;
    if (*r.error == 0) {
      EXPECT_EQ(t.output(), "") << r.source;
      continue;
    }
    EXPECT_EQ(t.output(), "   1.\t" + std::string(r.source) + "\n    \t" +
                              std::string(r.column, ' ') + "^\n****** Error: " + r.error +
                              "  ******\n")
        << r.source;
  }
  // Keystrokes too: "é" types the key of byte 82h, as in a code page 437 source.
  test_parser utf8("('\u00e9')");
  utf8.get().charset = source_charset::utf8;
  test_parser cp437("('\x82')");
  EXPECT_EQ(codes_of(read_keystrokes(utf8.get())), codes_of(read_keystrokes(cp437.get())));
  EXPECT_EQ(utf8.output(), "");
  // Runs of plain characters around it, and a doubled quote.
  test_parser mixed("('a\u00e9b''c')");
  mixed.get().charset = source_charset::utf8;
  test_parser mixed_cp437(
      "('a\x82"
      "b''c')");
  const codes mixed_codes = codes_of(read_keystrokes(mixed.get()));
  EXPECT_EQ(mixed_codes.size(), 5u);
  EXPECT_EQ(mixed_codes, codes_of(read_keystrokes(mixed_cp437.get())));
  EXPECT_EQ(mixed.output(), "");
}

TEST(read_text, eighty_characters_at_most) {
  test_parser fits("'" + std::string(80, 'a') + "')");
  EXPECT_EQ(read_text(fits.get()).size(), 80u);
  EXPECT_EQ(fits.report().error_count(), 0);
  EXPECT_EQ(fits.scan().current_char(), ')');

  const std::string too_long_source = "'" + std::string(81, 'a') + "')";
  test_parser too_long(too_long_source);
  EXPECT_TRUE(read_text(too_long.get()));
  // The caret stands under the first character that does not fit.
  EXPECT_EQ(too_long.output(), "   1.\t" + too_long_source + "\n    \t" + std::string(81, ' ') +
                                   "^\n****** Error: String space exhausted  ******\n");
  EXPECT_EQ(too_long.scan().current_char(), '\'');  // the closing quote is left

  // A doubled quote character is one character of the text, and may be the
  // one that does not fit: the caret stands under its second quote.
  const std::string doubled_source = "'" + std::string(79, 'a') + "''''x')";
  test_parser doubled(doubled_source);
  EXPECT_EQ(text_of(read_text(doubled.get())), std::string(79, 'a') + "'");
  EXPECT_EQ(doubled.output(), "   1.\t" + doubled_source + "\n    \t" + std::string(83, ' ') +
                                  "^\n****** Error: String space exhausted  ******\n");
  EXPECT_EQ(doubled.scan().current_char(), '\'');

  // In a UTF-8 source a character of two bytes counts once, and may be the
  // one that does not fit, or the one that fills the text.
  struct row {
    std::string source;
    std::string text;
    std::size_t column;  // of the caret, in bytes
  };
  const row utf8_rows[] = {
      {"'" + std::string(80, 'a') + "\u00e9b')", std::string(80, 'a'), 81},
      {"'" + std::string(79, 'a') + "\u00e9b')", std::string(79, 'a') + "\x82", 82},
  };
  for (const row& r : utf8_rows) {
    test_parser t(r.source);
    t.get().charset = source_charset::utf8;
    EXPECT_EQ(text_of(read_text(t.get())), r.text);
    EXPECT_EQ(t.output(), "   1.\t" + r.source + "\n    \t" + std::string(r.column, ' ') +
                              "^\n****** Error: String space exhausted  ******\n");
    EXPECT_EQ(t.scan().current_char(), '\'');
  }
}

TEST(read_keystrokes, sequences) {
  struct row {
    const char* source;
    codes expected;
  };
  const row rows[] = {
      {"('abc')", {0x1E61, 0x3062, 0x2E63}},
      {"(a b\n c)", {0x1E61, 0x3062, 0x2E63}},
      {"('a b')", {0x1E61, 0x3920, 0x3062}},
      {"([enter][ENTER][&d13][&h1c0d][&H1C0D][&d70000])",
       {0x1C0D, 0x1C0D, 0x000D, 0x1C0D, 0x1C0D, 0x1170}},
      {"(( ] '&' '\x1D')", {0x0A28, 0x1B5D, 0x0826, 0x1B1D}},
      {"([f1][f10][c-\\][a--][s-tab][backtab])", {0x3B00, 0x4400, 0x2B1C, 0x8200, 0x0F00, 0x0F00}},
      {"('[)')", {0x1A5B, 0x0B29}},
      {"('\xE9')", {0x00E9}},  // no key types it: scan code 0
      {"()", {}},
  };
  for (const row& r : rows) {
    test_parser t(r.source);
    const keystroke_sequence* sequence = read_keystrokes(t.get());
    EXPECT_EQ(codes_of(sequence), r.expected) << r.source;
    EXPECT_EQ(t.report().error_count(), 0) << r.source << t.output();
  }
}

TEST(read_keystrokes, faults) {
  struct row {
    const char* source;
    codes expected;
    const char* report;
  };
  const row rows[] = {
      {"([&d 1])",
       {1},
       "   1.\t([&d 1])\n"
       "    \t    ^\n"
       "****** Error: Invalid decimal digit    ******\n"},
      {"([&h1g])",
       {1},
       "   1.\t([&h1g])\n"
       "    \t     ^\n"
       "****** Error: Invalid hexidecimal digit G  ******\n"},
      {"([pageup])",
       {0},
       "   1.\t([pageup])\n"
       "    \t        ^\n"
       "****** Error: Invalid keyname pageup  ******\n"},
      {"('abcdefghijklmnop')", codes(15),
       "   1.\t('abcdefghijklmnop')\n"
       "    \t                  ^\n"
       "****** Error: Maximum number of keystrokes exceeded  ******\n"},
      // At the end of the source there is no line to show.
      {"(a b", {0x1E61, 0x3062}, "****** Error: Text terminated incorrectly  ******\n"},
      {"('ab\n)",
       {0x1E61, 0x3062, 0x1C0A},
       "   1.\t('ab\n"
       "\n"
       "    \t     ^\n"
       "****** Error: String terminated incorrectly  ******\n"},
      {"(a", {0x1E61}, "****** Error: Text terminated incorrectly  ******\n"},
  };
  for (const row& r : rows) {
    test_parser t(r.source);
    const keystroke_sequence* sequence = read_keystrokes(t.get());
    if (r.expected.size() == 15) {
      EXPECT_EQ(codes_of(sequence).size(), 15u);
    } else {
      EXPECT_EQ(codes_of(sequence), r.expected) << r.source;
    }
    EXPECT_EQ(t.report().error_count(), 1) << r.source;
    EXPECT_EQ(t.output(), r.report) << r.source;
  }
}

TEST(read_keystrokes, long_invalid_key_name_is_shortened) {
  const std::string source = "([" + std::string(200, 'q') + "])";
  test_parser t(source);
  read_keystrokes(t.get());
  EXPECT_EQ(t.output(), "   1.\t" + source + "\n    \t" + std::string(202, ' ') +
                            "^\n****** Error: Invalid keyname " + std::string(80, 'q') +
                            "  ******\n");
}

TEST(read_keystrokes, identical_sequences_share_one_record_in_first_order) {
  test_parser t("(x y) ('z') ('xy') () ()");
  keystroke_sequence* first = read_keystrokes(t.get());
  keystroke_sequence* second = read_keystrokes(t.get());
  EXPECT_EQ(read_keystrokes(t.get()), first);
  keystroke_sequence* empty = read_keystrokes(t.get());
  EXPECT_EQ(read_keystrokes(t.get()), empty);
  ASSERT_EQ(t.defs().keystroke_sequences.size(), 3u);
  EXPECT_EQ(&t.defs().keystroke_sequences[0], first);
  EXPECT_EQ(&t.defs().keystroke_sequences[1], second);
  EXPECT_EQ(&t.defs().keystroke_sequences[2], empty);
}

}  // namespace
}  // namespace kvr
