/*
 * Checks how a menu box gets its place and video mode, and how the finished screen reads as text.
 * The small builders make boxes from raw image lines and place bytes; the first tests look at the
 * box or its computed place alone. The parameterised tests send each box of one table through
 * draw_menu and screen_text, once against a stored file and once for its dimensions.
 */
#include "preview/screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "preview/screen_text.h"
#include "tests/support/files.h"

namespace kvr {
namespace {

namespace fs = std::filesystem;

// The box of a menu titled "T" with the items "A" and "BB" and the exit
// item, 15 x 5, as the compiler frames it.
std::vector<std::string> small_menu_lines() {
  return {"\xDA\xC4\xC4\xC4\xC4\xC4 T \xC4\xC4\xC4\xC4\xC4\xBF", "\xB3      A      \xB3",
          "\xB3     BB      \xB3", "\xB3 Exit Pop-up \xB3",
          "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9"};
}

// Takes the place as raw bytes, so a negative column is given in two's complement: 0xFE puts the
// box at column -2.
menu_box small_menu(std::uint8_t column, std::uint8_t row, std::uint16_t reverse = 1) {
  return menu_box_from_image(small_menu_lines(), column, row, reverse);
}

// A box in double lines with an accented letter, shades, a control byte
// (ESC) and the blank bytes 00h and FFh, in the middle of the screen.
menu_box odd_menu() {
  // The explicit length of 10 keeps the line whole: built from a bare literal, the string would
  // end at the 00h byte, after five characters.
  return menu_box_from_image({"\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB", "\xBA Caf\x82  \xB0\xBA",
                              "\xC7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB6",
                              std::string("\xBA\x1B[2J\x00\xFF\xDB\xFE\xBA", 10),
                              "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC"},
                             0xFF, 0xFF, 1);
}

TEST(menu_box, place_bytes_are_signed_and_ff_leaves_the_axis_to_the_driver) {
  struct place_case {
    std::uint8_t byte;
    int value;
    bool by_driver;
  };
  // Both sides of the sign change are here: 0x7F stays 127, while 0x80 becomes 128 - 256 = -128.
  // 0xFF reads as -1 and also sets the driver flag, which 0xFE must not do.
  const place_case cases[] = {
      {0x00, 0, false},    {0x4F, 79, false}, {0x7F, 127, false},
      {0x80, -128, false}, {0xFE, -2, false}, {0xFF, -1, true},
  };
  for (const place_case& c : cases) {
    const menu_box as_column = menu_box_from_image({}, c.byte, 0, 1);
    EXPECT_EQ(as_column.column, c.value) << std::hex << int{c.byte};
    EXPECT_EQ(as_column.column_by_driver, c.by_driver) << std::hex << int{c.byte};
    EXPECT_FALSE(as_column.row_by_driver);
    const menu_box as_row = menu_box_from_image({}, 0, c.byte, 1);
    EXPECT_EQ(as_row.row, c.value) << std::hex << int{c.byte};
    EXPECT_EQ(as_row.row_by_driver, c.by_driver) << std::hex << int{c.byte};
  }
}

TEST(menu_box, only_the_word_one_means_reverse_video) {
  EXPECT_TRUE(menu_box_from_image({}, 0, 0, 1).reverse_video);
  EXPECT_FALSE(menu_box_from_image({}, 0, 0, 0).reverse_video);
  // The low byte is 1 here, so a test of that byte alone would wrongly give reverse video.
  EXPECT_FALSE(menu_box_from_image({}, 0, 0, 0x0101).reverse_video);
}

TEST(menu_box, driver_centres_each_axis_it_is_left) {
  const screen_place both = place_of(small_menu(0xFF, 0xFF));
  // An odd remainder rounds down: 65 / 2 gives column 32, with 32 free cells on the left and 33 on
  // the right.
  EXPECT_EQ(both.column, (80 - 15) / 2);
  EXPECT_EQ(both.row, (25 - 5) / 2);
  const screen_place column_only = place_of(small_menu(0xFF, 3));
  EXPECT_EQ(column_only.column, 32);
  EXPECT_EQ(column_only.row, 3);
}

// Whole screens against tests/preview/screens/NAME.txt (plain) or NAME.ansi (with
// the terminal's attributes). KVR_UPDATE_GOLDEN=1 rewrites them, to be
// reviewed by eye.
struct golden_screen_case {
  // Also the stem of the expected file. The charset is not part of that file's name, so cases that
  // differ only there need different names.
  const char* name;
  menu_box box;
  text_color color;
  text_charset charset = text_charset::utf8;
};

// Counts characters, not bytes, so that every line has 80 of them.
int utf8_length(const std::string& line) {
  int length = 0;
  // UTF-8 continuation bytes have 10 as their top bits and are skipped: E2 94 80 counts once, for
  // E2.
  for (const char byte : line) length += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return length;
}

class golden_screen : public testing::TestWithParam<golden_screen_case> {};

TEST_P(golden_screen, matches_the_expected_screen) {
  const golden_screen_case& c = GetParam();
  const std::string shown = screen_text(draw_menu(c.box), c.color, c.charset);
  const fs::path expected =
      fs::path(KVR_PREVIEW_GOLDEN_DIR) /
      (std::string(c.name) + (c.color == text_color::plain ? ".txt" : ".ansi"));
  // The variable's presence is what counts, so even an empty value rewrites the file. The
  // comparison below then reads back what was just written.
  if (std::getenv("KVR_UPDATE_GOLDEN")) test_support::write_file(expected, shown);
  EXPECT_EQ(shown, test_support::read_file(expected)) << expected;
}

TEST_P(golden_screen, plain_text_is_25_lines_of_80_characters) {
  const std::string shown =
      screen_text(draw_menu(GetParam().box), text_color::plain, GetParam().charset);
  int lines = 0;
  for (std::size_t start = 0; start < shown.size(); ++lines) {
    const std::size_t end = shown.find('\n', start);
    // Must stop the test: npos + 1 wraps to 0, and the loop would start over from the first line
    // without end.
    ASSERT_NE(end, std::string::npos) << "the last line ends with a line feed";
    EXPECT_EQ(utf8_length(shown.substr(start, end - start)), 80) << "line " << lines + 1;
    start = end + 1;
  }
  EXPECT_EQ(lines, 25);
}

const golden_screen_case golden_screens[] = {
    {"upper_left_corner", small_menu(0, 0), text_color::plain},
    {"lower_right_corner", small_menu(65, 20), text_color::plain},
    {"placed_by_the_driver", small_menu(0xFF, 0xFF), text_color::plain},
    {"column_by_the_driver", small_menu(0xFF, 2), text_color::plain},
    {"row_by_the_driver_clipped_right", small_menu(70, 0xFF), text_color::plain},
    {"clipped_at_left_and_top", small_menu(0xFE, 0xFD), text_color::plain},
    {"clipped_at_the_bottom", small_menu(40, 23), text_color::plain},
    {"wholly_off_the_screen", small_menu(0x64, 0), text_color::plain},
    {"reverse_video", small_menu(33, 10, 1), text_color::terminal},
    {"normal_video", small_menu(33, 10, 0), text_color::terminal},
    {"normal_video_clipped", small_menu(0xFC, 22, 0), text_color::terminal},
    {"in_ascii", odd_menu(), text_color::plain, text_charset::ascii},
    {"in_ascii_coloured", odd_menu(), text_color::terminal, text_charset::ascii},
};

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(, golden_screen, testing::ValuesIn(golden_screens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvr
