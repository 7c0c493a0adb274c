// Every example's menus previewed by the built kvr, as text and as
// pictures: each picture cell shows the font's glyph for the byte that the
// text screen shows there, the box in the image's video and the screen
// around it dark; the pictures are named by the labels the source gives,
// and all.png holds every one of them.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "image/screen_characters.h"
#include "preview/screen.h"
#include "preview/screen_overview.h"
#include "tests/release/release_support.h"
#include "tests/support/png_cells.h"
#include "tests/support/shell_quoting.h"

namespace kvr {
namespace {

using release_test::command_run;
using release_test::run_command;
using test_support::grey_picture;
using test_support::shell_quoted;

// One menu as the text preview shows it. The numbers stay 0 when the heading does not have the
// expected form, which the tests notice by an empty label or a width of 0. Column and row count
// from 0 and are compared directly with cell indices.
struct previewed {
  std::string heading;
  std::string label;  // empty for a menu without one
  int number = 0, count = 0, width = 0, height = 0, column = 0, row = 0;
  std::vector<std::string> lines;
};

// The headings and screens of `kvr --preview --color=never`: a heading, then
// 25 lines, for each menu.
std::vector<previewed> parse_preview(const std::string& output) {
  // Takes both forms of heading: "main (menu 1 of 3): a 20 x 10 box at column 2, row 3", and the
  // same without the label and parentheses. The label is then an empty group. Column and row may
  // be negative.
  static const std::regex heading(
      R"(^(?:(\w+) \()?menu (\d+) of (\d+)\)?: a (\d+) x (\d+) box at column (-?\d+), row (-?\d+).*)");
  std::vector<previewed> menus;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    previewed menu;
    menu.heading = line;
    std::smatch parts;
    if (std::regex_match(line, parts, heading)) {
      menu.label = parts[1];
      menu.number = std::stoi(parts[2]);
      menu.count = std::stoi(parts[3]);
      menu.width = std::stoi(parts[4]);
      menu.height = std::stoi(parts[5]);
      menu.column = std::stoi(parts[6]);
      menu.row = std::stoi(parts[7]);
    }
    // The row is tested before getline, so that after the last screen line the next heading is not
    // read and lost. Output that ends early leaves fewer lines, which the picture check reports.
    for (int row = 0; row < screen_rows && std::getline(lines, line); ++row) {
      menu.lines.push_back(line);
    }
    menus.push_back(menu);
  }
  return menus;
}

// The UTF-8 locale is set because bytes_of splits lines as UTF-8, and colour is off because escape
// sequences would count as characters of the screen.
command_run preview_text(const std::string& file) {
  return run_command("env LC_ALL=C.UTF-8 " + shell_quoted(KVR_PROGRAM) +
                     " --preview --color=never " + shell_quoted(file));
}

// The code page 437 byte of each character of a screen line.
std::vector<std::uint8_t> bytes_of(const std::string& line) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t at = 0; at < line.size();) {
    std::size_t length = 1;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. "─" is E2 94 80: E2 starts it, the
    // other two match, and the length is 3.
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
  // The right and bottom edges are exclusive: a box at column 2 of width 20 covers 2 to 21. One at
  // column -3 of width 10 covers 0 to 6 of the screen.
  return column >= menu.column && column < menu.column + menu.width && row >= menu.row &&
         row < menu.row + menu.height;
}

// The ASSERTs return from this function alone, so the caller has to look for a fatal failure
// itself before it goes on.
void expect_picture_matches_text(const grey_picture& picture, const std::string& file,
                                 const previewed& menu, bool reverse_video) {
  // 80 columns and 25 rows in 720 x 400 pixels make cells of 9 x 16.
  ASSERT_EQ(picture.width, 720) << file;
  ASSERT_EQ(picture.height, 400) << file;
  ASSERT_EQ(menu.lines.size(), 25u) << menu.heading;
  for (int row = 0; row < screen_rows; ++row) {
    const std::vector<std::uint8_t> bytes = bytes_of(menu.lines[row]);
    // Checked before the inner loop, which indexes the bytes by column.
    ASSERT_EQ(bytes.size(), 80u) << menu.heading << ", line " << row;
    for (int column = 0; column < screen_columns; ++column) {
      // The glyph looked for is that of the byte in the text screen, so a wrong character or a
      // shifted cell fails here, before the shades are compared.
      const auto shades = test_support::shades_of_cell(picture, column, row, bytes[column]);
      ASSERT_TRUE(shades) << file << ": cell " << column << "," << row;
      // Light is expected only inside the box of a reverse-video menu; elsewhere, and in a
      // normal-video box, the background has to be 0.
      const bool light_background = reverse_video && in_box(menu, column, row);
      // A negative background is no shade to compare, so such a cell is checked for its glyph
      // only.
      if (shades->background >= 0) {
        EXPECT_EQ(shades->background > 0, light_background)
            << file << ": cell " << column << "," << row;
      }
    }
  }
}

// The tile of all.png at the given place, at full size: the screen's pixels.
grey_picture tile_screen(const grey_picture& overview, int column, int row) {
  // Needs an overview drawn without shrinking and of the size its layout gives; the caller asserts
  // both first, as the pixel ranges are not checked here.
  grey_picture screen{720, 400, {}};
  const int x = column * tile_width + overview_frame;
  // Down the tile, the screen starts one cell height below the frame; across it, right after the
  // frame.
  const int y = row * tile_height + overview_frame + cell_height;
  for (int line = 0; line < 400; ++line) {
    // Pixels lie row after row, so a line starts at its number times the width of the whole
    // overview, not of the tile.
    const auto start = overview.pixels.begin() + (y + line) * overview.width + x;
    screen.pixels.insert(screen.pixels.end(), start, start + 720);
  }
  return screen;
}

std::string picture_name(const previewed& menu) {
  const std::string number = std::to_string(menu.number);
  // One digit gets a leading zero: menu 1 labelled main is "01-main.png", menu 12 without a label
  // is "12.png".
  return std::string(number.size() < 2 ? 1 : 0, '0') + number +
         (menu.label.empty() ? "" : "-" + menu.label) + ".png";
}

class example_preview : public testing::TestWithParam<std::string_view> {};

// A menu program keeps no labels: its headings are the source's without them.
TEST_P(example_preview, program_shows_the_screens_of_its_source) {
  const command_run from_source = preview_text(release_test::example_source(GetParam()).string());
  const command_run from_program =
      preview_text(release_test::built_menu_program(GetParam()).string());
  ASSERT_EQ(from_source.status, 0) << from_source.output;
  ASSERT_EQ(from_program.status, 0) << from_program.output;
  const std::vector<previewed> source_menus = parse_preview(from_source.output);
  const std::vector<previewed> program_menus = parse_preview(from_program.output);
  ASSERT_EQ(source_menus.size(), program_menus.size());
  for (std::size_t i = 0; i < source_menus.size(); ++i) {
    const std::string& heading = program_menus[i].heading;
    const std::size_t colon = heading.find(':');
    ASSERT_NE(colon, std::string::npos) << heading;
    // An empty label would mean that the heading was not understood, and the comparison below
    // would then say little.
    ASSERT_FALSE(source_menus[i].label.empty()) << source_menus[i].heading;
    // Rebuilds the source's heading from the program's: "menu 1 of 3: a ..." is cut at the colon,
    // and label "main" gives "main (menu 1 of 3): a ...".
    EXPECT_EQ(source_menus[i].heading, source_menus[i].label + " (" + heading.substr(0, colon) +
                                           ")" + heading.substr(colon));
    EXPECT_EQ(source_menus[i].lines, program_menus[i].lines) << heading;
  }
}

TEST_P(example_preview, pictures_show_the_text_screens_cell_by_cell) {
  const std::string source = release_test::example_source(GetParam()).string();
  const test_support::temporary_folder folder;
  const command_run text = preview_text(source);
  ASSERT_EQ(text.status, 0) << text.output;
  const std::vector<previewed> menus = parse_preview(text.output);
  ASSERT_FALSE(menus.empty()) << text.output;

  // Only the path is made here; creating the folder is left to kvr.
  const std::filesystem::path pictures = folder.path() / "pictures";
  const command_run drawn =
      run_command(shell_quoted(KVR_PROGRAM) + " --preview-png " + shell_quoted(pictures.string()) +
                  " " + shell_quoted(source));
  ASSERT_EQ(drawn.status, 0) << drawn.output;
  std::vector<std::string> expected_names;
  for (const previewed& menu : menus) expected_names.push_back(picture_name(menu));
  // Digits sort before letters, so all.png comes last. Comparing the whole list also catches a
  // picture too many.
  expected_names.push_back("all.png");
  EXPECT_EQ(test_support::file_names(pictures), expected_names);

  // The video is read from the built menu program and not from the pictures, so the expected
  // backgrounds do not depend on the drawing under test.
  const bool reverse_video =
      release_test::program_word(
          test_support::read_file(release_test::built_menu_program(GetParam())),
          release_test::loader_length + 0x0C) == 1;
  const grey_picture overview = test_support::read_png_file(pictures / "all.png");
  const overview_layout layout = layout_overview(menus.size());
  // tile_screen copies pixels one for one, which works only when the tiles were not made smaller.
  ASSERT_EQ(layout.shrink, 1);
  ASSERT_EQ(overview.width, layout.columns * tile_width);
  ASSERT_EQ(overview.height, layout.rows * tile_height);
  for (std::size_t i = 0; i < menus.size(); ++i) {
    // A width of 0 means the heading did not parse; in_box would then hold for no cell.
    ASSERT_GT(menus[i].width, 0) << menus[i].heading;
    const std::string name = picture_name(menus[i]);
    const grey_picture picture = test_support::read_png_file(pictures / name);
    expect_picture_matches_text(picture, name, menus[i], reverse_video);
    // Without this the loop would go on after a failed ASSERT in the helper and repeat it for each
    // menu.
    if (testing::Test::HasFatalFailure()) return;
    // Tiles fill the overview row by row: with 3 columns, the menu at index 4 stands in column 1,
    // row 1.
    const int column = static_cast<int>(i) % layout.columns;
    const int row = static_cast<int>(i) / layout.columns;
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would try to print the pixel lists, 288,000
    // values each.
    EXPECT_TRUE(tile_screen(overview, column, row).pixels == picture.pixels)
        << "all.png shows " << name << " otherwise";
  }
}

// --color=auto, the default, colours only a terminal (`script` gives the run
// one), and there only when neither NO_COLOR nor TERM=dumb declines it;
// --color=always overrides both.
TEST(preview_color, only_on_a_terminal_that_wants_it) {
  const std::string program = shell_quoted(release_test::built_menu_program("PLAIN").string());
  struct color_case {
    const char* environment;
    const char* option;
    bool terminal;
    bool colored;
  };
  const color_case cases[] = {
      {"TERM=xterm", "", false, false},
      {"TERM=xterm", "", true, true},
      {"TERM=xterm NO_COLOR=1", "", true, false},
      {"TERM=xterm NO_COLOR=", "", true, true},  // empty: not set
      {"TERM=dumb", "", true, false},
      {"TERM=dumb NO_COLOR=1", "--color=always", false, true},
  };
  for (const color_case& c : cases) {
    // NO_COLOR is removed first, so one set where the tests run cannot decide a case; the case's
    // own assignments follow and may set it again.
    const std::string preview = "env -u NO_COLOR " + std::string(c.environment) + " " +
                                shell_quoted(KVR_PROGRAM) + " --preview " + c.option + " " +
                                program;
    // `script -e` passes on the status of the command it runs. The preview is quoted once more
    // because -c takes it as a single argument, though it already holds quoted paths. The pipe to
    // cat keeps standard output from being a terminal in the other cases.
    const command_run run = c.terminal
                                ? run_command("script -qec " + shell_quoted(preview) + " /dev/null")
                                : run_command(preview + " | cat");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string what = std::string(c.environment) + " " + c.option +
                             (c.terminal ? " on a terminal" : " through a pipe");
    // The escape resets, then sets reverse video. Comparing with `colored` checks its absence as
    // well as its presence.
    EXPECT_EQ(run.output.find("\x1b[0;7m") != std::string::npos, c.colored)
        << what << ": the reverse-video box";
    // Code 2 is faint. It is checked apart from the box, as either could be missing alone.
    EXPECT_EQ(run.output.find("\x1b[0;2m") != std::string::npos, c.colored)
        << what << ": the dimmed screen";
  }
}

// The README shows this picture; it must be what kvr draws today.
TEST(readme_picture, is_the_preview_of_the_plain_example) {
  const test_support::temporary_folder folder;
  const std::filesystem::path pictures = folder.path() / "pictures";
  const command_run drawn =
      run_command(shell_quoted(KVR_PROGRAM) + " --preview-png " + shell_quoted(pictures.string()) +
                  " " + shell_quoted(release_test::example_source("PLAIN").string()));
  ASSERT_EQ(drawn.status, 0) << drawn.output;
  // The name picture_name would give to the first menu, labelled main; another label there would
  // change the file name.
  const grey_picture current = test_support::read_png_file(pictures / "01-main.png");
  const grey_picture shown = test_support::read_png_file(KVR_README_PICTURE);
  // Two empty pixel lists would compare equal, so the new picture must hold something first.
  ASSERT_FALSE(current.pixels.empty());
  EXPECT_TRUE(current.pixels == shown.pixels)
      << "remake it: kvr --preview-png DIR examples/PLAIN.KVR, then copy DIR/01-main.png to "
      << KVR_README_PICTURE;
}

// Runs both example_preview tests once for each alias. The alias becomes part of the test's name,
// so it may hold only letters, digits and underscores and must not repeat.
INSTANTIATE_TEST_SUITE_P(examples, example_preview,
                         testing::ValuesIn(release_test::example_aliases),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace kvr
