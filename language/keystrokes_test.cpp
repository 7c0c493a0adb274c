#include "language/keystrokes.h"

#include <gtest/gtest.h>

#include "language/key_tables.h"
#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

using codes = std::vector<std::uint16_t>;

TEST(ReadText, QuotedTexts) {
  struct row {
    const char* source;
    std::optional<std::string> text;
    const char* error;  // nullptr when none
  };
  const row rows[] = {
      {"'It''s'", "It's", nullptr},
      {"\"say 'hi'\"", "say 'hi'", nullptr},
      {"''", "", nullptr},
      {"  x", std::nullopt, nullptr},
      // The line feed of a line that ends inside quotes is part of the text.
      {"'open\nnext'", "open\n", "String terminated incorrectly"},
  };
  for (const row& r : rows) {
    test_parser t(r.source);
    EXPECT_EQ(read_text(t.get()), r.text) << r.source;
    EXPECT_EQ(t.report().error_count(), r.error ? 1 : 0) << r.source;
    if (r.error) {
      EXPECT_NE(t.output().find(r.error), std::string::npos);
    }
  }
}

TEST(ReadText, EightyCharactersAtMost) {
  test_parser fits("'" + std::string(80, 'a') + "')");
  EXPECT_EQ(read_text(fits.get())->size(), 80u);
  EXPECT_EQ(fits.report().error_count(), 0);
  EXPECT_EQ(fits.scan().current_char(), ')');

  test_parser too_long("'" + std::string(81, 'a') + "')");
  EXPECT_TRUE(read_text(too_long.get()));
  EXPECT_NE(too_long.output().find("String space exhausted"), std::string::npos);
  EXPECT_EQ(too_long.scan().current_char(), '\'');  // the closing quote is left
}

TEST(ReadKeystrokes, Sequences) {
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
    EXPECT_EQ(sequence->codes, r.expected) << r.source;
    EXPECT_EQ(t.report().error_count(), 0) << r.source << t.output();
  }
}

TEST(ReadKeystrokes, Faults) {
  struct row {
    const char* source;
    codes expected;
    const char* message;
  };
  const row rows[] = {
      {"([&d 1])", {1}, "Invalid decimal digit  "},
      {"([&h1g])", {1}, "Invalid hexidecimal digit G"},
      {"([pageup])", {0}, "Invalid keyname pageup"},
      {"('abcdefghijklmnop')", codes(15), "Maximum number of keystrokes exceeded"},
      {"(a b", {0x1E61, 0x3062}, "Text terminated incorrectly"},
      {"('ab\n)", {0x1E61, 0x3062, 0x1C0A}, "String terminated incorrectly"},
      {"(a", {0x1E61}, "Text terminated incorrectly"},
  };
  for (const row& r : rows) {
    test_parser t(r.source);
    const keystroke_sequence* sequence = read_keystrokes(t.get());
    if (r.expected.size() == 15) {
      EXPECT_EQ(sequence->codes.size(), 15u);
    } else {
      EXPECT_EQ(sequence->codes, r.expected) << r.source;
    }
    EXPECT_EQ(t.report().error_count(), 1) << r.source;
    EXPECT_NE(t.output().find(r.message), std::string::npos) << t.output();
  }
}

TEST(ReadKeystrokes, LongInvalidKeyNameIsShortened) {
  test_parser t("([" + std::string(200, 'q') + "])");
  read_keystrokes(t.get());
  EXPECT_NE(t.output().find("Invalid keyname " + std::string(80, 'q') + "  ******"),
            std::string::npos);
}

TEST(ReadKeystrokes, IdenticalSequencesShareOneRecordInFirstOrder) {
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

TEST(KeyTables, EveryNameIsReadBackToItsCode) {
  for (const key_name& key : key_name_table) {
    test_parser t("([" + std::string(key.name) + "])");
    EXPECT_EQ(read_keystrokes(t.get())->codes, codes{key.code}) << key.name;
  }
}

}  // namespace
}  // namespace kvr
