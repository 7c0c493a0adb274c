// Every example's menus previewed by the built kvr, as text and as
// pictures: each picture cell shows the font's glyph for the byte that the
// text screen shows there, the box in the image's video and the screen
// around it dark.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "image/code_page_437.h"
#include "preview/console_font.h"
#include "preview/screen.h"
#include "tests/release/release_support.h"
#include "tests/support/png_cells.h"
#include "tests/support/shell_quoting.h"

namespace kvr {
namespace {

using release_test::command_run;
using release_test::run_command;
using test_support::shell_quoted;

struct previewed {
  std::string heading;
  int width = 0, height = 0, column = 0, row = 0;
  std::vector<std::string> lines;
};

// The headings and screens of `kvr --preview --color=never`.
std::vector<previewed> parse_preview(const std::string& output) {
  std::vector<previewed> menus;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("menu", 0) == 0) {
      previewed menu;
      menu.heading = line;
      const std::size_t box = line.find("): a ");
      if (box != std::string::npos) {
        std::sscanf(line.c_str() + box, "): a %d x %d box at column %d, row %d", &menu.width,
                    &menu.height, &menu.column, &menu.row);
      }
      menus.push_back(menu);
    } else if (!menus.empty()) {
      menus.back().lines.push_back(line);
    }
  }
  return menus;
}

// The code page 437 byte of each character of a screen line.
std::vector<std::uint8_t> bytes_of(const std::string& line) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t at = 0; at < line.size();) {
    std::size_t length = 1;
    while (at + length < line.size() &&
           (static_cast<unsigned char>(line[at + length]) & 0xC0) == 0x80) {
      ++length;
    }
    const std::string_view character(line.data() + at, length);
    std::size_t byte = 0;
    while (byte < 256 && code_page_437[byte] != character) ++byte;
    bytes.push_back(static_cast<std::uint8_t>(byte));  // 256 wraps to 0: no glyph matches
    EXPECT_LT(byte, 256u) << "not a code page 437 character: " << character;
    at += length;
  }
  return bytes;
}

bool in_box(const previewed& menu, int column, int row) {
  return column >= menu.column && column < menu.column + menu.width && row >= menu.row &&
         row < menu.row + menu.height;
}

void expect_picture_matches_text(const std::filesystem::path& file, const previewed& menu,
                                 bool reverse_video) {
  const test_support::grey_picture picture = test_support::read_png_file(file);
  ASSERT_EQ(picture.width, 640) << file;
  ASSERT_EQ(picture.height, 400) << file;
  ASSERT_EQ(menu.lines.size(), 25u) << menu.heading;
  for (int row = 0; row < screen_rows; ++row) {
    const std::vector<std::uint8_t> bytes = bytes_of(menu.lines[row]);
    ASSERT_EQ(bytes.size(), 80u) << menu.heading << ", line " << row;
    for (int column = 0; column < screen_columns; ++column) {
      const auto shades =
          test_support::shades_of_cell(picture, column, row, glyph_of(bytes[column]));
      ASSERT_TRUE(shades) << file << ": cell " << column << "," << row;
      const bool light_background = reverse_video && in_box(menu, column, row);
      if (shades->background >= 0) {
        EXPECT_EQ(shades->background > 0, light_background)
            << file << ": cell " << column << "," << row;
      }
    }
  }
}

class example_preview : public testing::TestWithParam<std::string_view> {};

TEST_P(example_preview, pictures_show_the_text_screens_cell_by_cell) {
  const std::string program = release_test::built_menu_program(GetParam()).string();
  const test_support::temporary_folder folder;
  const command_run text =
      run_command(shell_quoted(KVR_PROGRAM) + " --preview --color=never " + shell_quoted(program));
  ASSERT_EQ(text.status, 0) << text.output;
  const std::vector<previewed> menus = parse_preview(text.output);
  ASSERT_FALSE(menus.empty()) << text.output;

  const std::filesystem::path pictures = folder.path() / "pictures";
  const command_run drawn =
      run_command(shell_quoted(KVR_PROGRAM) + " --preview-png " + shell_quoted(pictures.string()) +
                  " " + shell_quoted(program));
  ASSERT_EQ(drawn.status, 0) << drawn.output;
  EXPECT_EQ(test_support::file_names(pictures).size(), menus.size());

  const std::string bytes = test_support::read_file(program);
  const bool reverse_video =
      release_test::program_word(bytes, release_test::loader_length + 0x0C) == 1;
  for (std::size_t i = 0; i < menus.size(); ++i) {
    ASSERT_GT(menus[i].width, 0) << menus[i].heading;
    expect_picture_matches_text(pictures / ("menu-" + std::to_string(i + 1) + ".png"), menus[i],
                                reverse_video);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// --color=auto, the default, colours only a terminal: `script` gives the
// run one.
TEST(preview_color, only_on_a_terminal_by_default) {
  const std::string preview = shell_quoted(KVR_PROGRAM) + " --preview " +
                              shell_quoted(release_test::built_menu_program("PLAIN").string());
  const command_run piped = run_command(preview + " | cat");
  ASSERT_EQ(piped.status, 0) << piped.output;
  EXPECT_EQ(piped.output.find('\x1b'), std::string::npos);
  const command_run on_terminal =
      run_command("script -qec " + shell_quoted(preview) + " /dev/null");
  ASSERT_EQ(on_terminal.status, 0) << on_terminal.output;
  EXPECT_NE(on_terminal.output.find("\x1b[0;7m"), std::string::npos) << "no reverse-video box";
  EXPECT_NE(on_terminal.output.find("\x1b[0;2m"), std::string::npos) << "no dimmed screen";
}

// The README shows this picture; it must be what kvr draws today.
TEST(readme_picture, is_the_preview_of_the_plain_example) {
  const test_support::temporary_folder folder;
  const std::filesystem::path pictures = folder.path() / "pictures";
  const command_run drawn =
      run_command(shell_quoted(KVR_PROGRAM) + " --preview-png " + shell_quoted(pictures.string()) +
                  " " + shell_quoted(release_test::built_menu_program("PLAIN").string()));
  ASSERT_EQ(drawn.status, 0) << drawn.output;
  const test_support::grey_picture current = test_support::read_png_file(pictures / "menu-1.png");
  const test_support::grey_picture shown = test_support::read_png_file(KVR_README_PICTURE);
  ASSERT_FALSE(current.pixels.empty());
  EXPECT_TRUE(current.pixels == shown.pixels)
      << "remake it: kvr --preview-png DIR examples/PLAIN.KVR, then copy DIR/menu-1.png to "
      << KVR_README_PICTURE;
}

INSTANTIATE_TEST_SUITE_P(examples, example_preview,
                         testing::ValuesIn(release_test::example_aliases),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace kvr
