/*
 * Checks the wording of key descriptions, the codes read from bracketed items, and that wording
 * and codes agree across the whole key table.
 */
#include "lsp/key_names.h"

#include <gtest/gtest.h>

#include <map>

#include "language/key_tables.h"

namespace kvr::lsp {
namespace {

// In the third row the modifier is cut from the front, leaving the second hyphen as the key
// itself.
TEST(key_names, describe_the_key) {
  const std::pair<const char*, const char*> rows[] = {
      {"s-tab", "Shift+Tab"},    {"backtab", "Shift+Tab"},
      {"c--", "Ctrl+-"},         {"a-=", "Alt+="},
      {"c-\\", "Ctrl+\\"},       {"f10", "F10"},
      {"c-prtsc", "Ctrl+PrtSc"}, {"a-x", "Alt+X"},
      {"pgdn", "PgDn"},          {"plus", "+ on the keypad"},
  };
  for (const auto& [name, description] : rows) EXPECT_EQ(key_description(name), description);
}

// Two names described alike must be one key.
TEST(key_names, alike_descriptions_are_the_same_key) {
  std::map<std::string, std::uint16_t> seen;
  for (const key_name& key : key_name_table) {
    // A repeated description does not overwrite the first entry, so later codes are compared with
    // the first one seen.
    const auto [found, added] = seen.emplace(key_description(key.name), key.code);
    EXPECT_TRUE(added || found->second == key.code) << key.name << " is " << found->first;
  }
}

// Blanks around a name are dropped, a prefix without digits gives 0, and 70000 wraps to 4464.
TEST(key_names, items_give_codes_as_the_compiler_reads_them) {
  const std::pair<const char*, std::optional<std::uint16_t>> rows[] = {
      {"F1", 0x3B00},     {" up ", 0x4800},        {"c-a", 0x1E01},
      {"&d13", 13},       {"&H1c0D", 0x1C0D},      {"&d70000", 70000 & 0xFFFF},
      {"&d", 0},          {"&hxyz", std::nullopt}, {"nokey", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [item, code] : rows) EXPECT_EQ(key_item_code(item), code) << item;
  EXPECT_EQ(key_codes_text(0x1E01), "scan code 1Eh, character code 01h");
}

}  // namespace
}  // namespace kvr::lsp
