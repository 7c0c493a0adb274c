#include "language/key_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/keystrokes.h"
#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

// The key names and their keystroke codes as the language defines them, row
// by row, each code in the same place as its name. Written out here on their
// own, not taken from the table the compiler reads.
struct key_row {
  std::vector<std::string_view> names;
  std::vector<std::uint16_t> codes;
};

const key_row key_rows[] = {
    {{"s-tab"}, {0x0F00}},
    {{"a-q", "a-w", "a-e", "a-r", "a-t", "a-y", "a-u", "a-i", "a-o", "a-p"},
     {0x1000, 0x1100, 0x1200, 0x1300, 0x1400, 0x1500, 0x1600, 0x1700, 0x1800, 0x1900}},
    {{"a-a", "a-s", "a-d", "a-f", "a-g", "a-h", "a-j", "a-k", "a-l"},
     {0x1E00, 0x1F00, 0x2000, 0x2100, 0x2200, 0x2300, 0x2400, 0x2500, 0x2600}},
    {{"a-z", "a-x", "a-c", "a-v", "a-b", "a-n", "a-m"},
     {0x2C00, 0x2D00, 0x2E00, 0x2F00, 0x3000, 0x3100, 0x3200}},
    {{"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10"},
     {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
    {{"home", "up", "pgup", "left", "right", "end", "down", "pgdn", "ins", "del"},
     {0x4700, 0x4800, 0x4900, 0x4B00, 0x4D00, 0x4F00, 0x5000, 0x5100, 0x5200, 0x5300}},
    {{"s-f1", "s-f2", "s-f3", "s-f4", "s-f5", "s-f6", "s-f7", "s-f8", "s-f9", "s-f10"},
     {0x5400, 0x5500, 0x5600, 0x5700, 0x5800, 0x5900, 0x5A00, 0x5B00, 0x5C00, 0x5D00}},
    {{"c-f1", "c-f2", "c-f3", "c-f4", "c-f5", "c-f6", "c-f7", "c-f8", "c-f9", "c-f10"},
     {0x5E00, 0x5F00, 0x6000, 0x6100, 0x6200, 0x6300, 0x6400, 0x6500, 0x6600, 0x6700}},
    {{"a-f1", "a-f2", "a-f3", "a-f4", "a-f5", "a-f6", "a-f7", "a-f8", "a-f9", "a-f10"},
     {0x6800, 0x6900, 0x6A00, 0x6B00, 0x6C00, 0x6D00, 0x6E00, 0x6F00, 0x7000, 0x7100}},
    {{"c-prtsc", "c-left", "c-right", "c-end", "c-pgdn", "c-home"},
     {0x7200, 0x7300, 0x7400, 0x7500, 0x7600, 0x7700}},
    {{"a-1", "a-2", "a-3", "a-4", "a-5", "a-6", "a-7", "a-8", "a-9", "a-0", "a--", "a-="},
     {0x7800, 0x7900, 0x7A00, 0x7B00, 0x7C00, 0x7D00, 0x7E00, 0x7F00, 0x8000, 0x8100, 0x8200,
      0x8300}},
    {{"c-pgup"}, {0x8400}},
    {{"c-2"}, {0x0300}},
    {{"c-a", "c-b", "c-c", "c-d", "c-e", "c-f", "c-g", "c-h", "c-i", "c-j", "c-k", "c-l", "c-m"},
     {0x1E01, 0x3002, 0x2E03, 0x2004, 0x1205, 0x2106, 0x2207, 0x2308, 0x1709, 0x240A, 0x250B,
      0x260C, 0x320D}},
    {{"c-n", "c-o", "c-p", "c-q", "c-r", "c-s", "c-t", "c-u", "c-v", "c-w", "c-x", "c-y", "c-z"},
     {0x310E, 0x180F, 0x1910, 0x1011, 0x1312, 0x1F13, 0x1414, 0x1615, 0x2F16, 0x1117, 0x2D18,
      0x1519, 0x2C1A}},
    // The second name is c, a hyphen and one backslash.
    {{"c-[", "c-\\", "c-]", "c-6", "c--"}, {0x1A1B, 0x2B1C, 0x1B1D, 0x071E, 0x0C1F}},
    {{"esc", "enter", "tab", "c-enter", "backspace", "c-backspace", "backtab", "plus", "minus"},
     {0x011B, 0x1C0D, 0x0F09, 0x1C0A, 0x0E08, 0x0E7F, 0x0F00, 0x4E2B, 0x4A2D}},
};

// The scan code of the key that types each 7-bit character; row: the
// character's high hexadecimal digit, column: its low one.
// clang-format off
constexpr std::uint8_t scan_codes[8][16] = {
    {0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x1C, 0x25, 0x26, 0x1C, 0x31, 0x18},  // 00-0F
    {0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C},  // 10-1F
    {0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35},  // 20-2F
    {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35},  // 30-3F
    {0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18},  // 40-4F
    {0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C},  // 50-5F
    {0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18},  // 60-6F
    {0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E},  // 70-7F
};
// clang-format on

std::string upper(std::string_view name) {
  std::string result(name);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// Every name, in either case, reads as its code; the compiler's table holds
// exactly these names with these codes, in this order.
TEST(key_tables, every_key_name_gives_its_keystroke_code) {
  std::vector<key_name> expected;
  for (const key_row& row : key_rows) {
    ASSERT_EQ(row.names.size(), row.codes.size()) << row.names.front();
    for (std::size_t i = 0; i < row.names.size(); ++i) {
      expected.push_back({row.names[i], row.codes[i]});
    }
  }
  ASSERT_EQ(expected.size(), 137u);
  for (const key_name& key : expected) {
    for (const std::string& spelled : {std::string(key.name), upper(key.name)}) {
      test_parser t("([" + spelled + "])");
      EXPECT_EQ(codes_of(read_keystrokes(t.get())), std::vector<std::uint16_t>{key.code})
          << spelled;
      EXPECT_EQ(t.report().error_count(), 0) << spelled << t.output();
    }
  }
  ASSERT_EQ(key_name_table.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(key_name_table[i].name, expected[i].name) << i;
    EXPECT_EQ(key_name_table[i].code, expected[i].code) << expected[i].name;
  }
}

// A character typed in a sequence carries the scan code of its key; above 7
// bits no key types it and the scan code is 0.
TEST(key_tables, every_character_gives_the_scan_code_of_its_key) {
  for (unsigned c = 0; c < 256; ++c) {
    const std::uint16_t scan = c < 0x80 ? scan_codes[c >> 4][c & 0xF] : 0;
    EXPECT_EQ(character_keystroke(static_cast<unsigned char>(c)), scan << 8 | c) << c;
  }
}

}  // namespace
}  // namespace kvr
