#include "image/writer.h"

#include <gtest/gtest.h>

#include "image/image_format.h"
#include "image/loader.h"
#include "tests/support/image_check.h"
#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

using bytes = std::vector<std::uint8_t>;

// A compiled source and its image, checked against the image relations.
struct compiled_image {
  explicit compiled_image(const std::string& source) : run(source) {
    EXPECT_TRUE(run.generated()) << run.output();
    if (!run.generated()) return;
    const auto& program = run.program();
    image.assign(program.begin() + loader_length, program.end());
    const definition_state& defs = run.defs();
    const image_shape shape{defs.cursors.size(), defs.buttons.size(), defs.menus.size(),
                            defs.keystroke_sequences.size(), defs.mouse.has_value()};
    for (const std::string& problem : check_image(image, shape)) ADD_FAILURE() << problem;
  }
  std::uint16_t word(std::size_t offset) const { return word_at(image, offset); }
  bytes slice(std::size_t from, std::size_t length) const {
    return bytes(image.begin() + from, image.begin() + from + length);
  }

  test_compilation run;
  bytes image;
};

TEST(writer, smallest_button_image) {
  compiled_image c("b: button (keys('x')) mouse (left(b))");
  ASSERT_EQ(c.image.size(), 72u);
  EXPECT_EQ(c.run.program().size(), 1464u);
  EXPECT_EQ(bytes(c.run.program().begin(), c.run.program().begin() + loader_length),
            bytes(loader_bytes().begin(), loader_bytes().end()));
  const bytes header_start = {
      0xF1, 0xF1,  // image_marker
      0x03, 0x02,  // image_version
      10,   0,     // x_sensitivity
      10,   0,     // y_sensitivity
      2,    0,     // x_hysteresis
      2,    0,     // y_hysteresis
      1,    0,     // reverse_video
  };
  EXPECT_EQ(c.slice(0, header_start.size()), header_start);
  EXPECT_EQ(c.word(0x26), 0);       // max_menu_cells
  EXPECT_EQ(c.word(0x28), 0x0048);  // total_size
  EXPECT_EQ(c.word(0x2A), 0x0045);  // comment_offset
  EXPECT_EQ(c.word(0x2C), 0x0048);  // image_end
  for (std::size_t entry = 0; entry < 8; ++entry) {
    EXPECT_EQ(c.word(0x2E + 2 * entry), entry == 4 ? 0x003E : 0) << entry;
  }
  const bytes blocks = {
      0x01, 0x04, 0x42, 0x00,  // action block: one keys action -> 0x42
      0x01, 0x78, 0x2D,        // keystroke block: 'x'
      0x0D, 0x0A, 0x24,        // comment block
  };
  EXPECT_EQ(c.slice(0x3E, blocks.size()), blocks);
  EXPECT_EQ(c.run.generated_size(), 72u);
}

TEST(writer, menu_block) {
  compiled_image c("m: menu (title('T') item('A') item('BB')) b: button (menu(m)) mouse (left(b))");
  const std::size_t menu = 0x3E + 4;  // behind the button's action block
  const std::vector<std::string> lines = {
      "\xDA\xC4\xC4\xC4\xC4\xC4 T \xC4\xC4\xC4\xC4\xC4\xBF",
      "\xB3      A      \xB3",
      "\xB3     BB      \xB3",
      "\xB3 Exit Pop-up \xB3",
      "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
  };
  EXPECT_EQ(c.word(menu), 3);
  EXPECT_EQ(c.word(menu + 2), 1);
  EXPECT_EQ(c.word(menu + 4), menu + 87);
  EXPECT_EQ(c.word(menu + 6), 5);
  EXPECT_EQ(c.word(menu + 8), 15);
  EXPECT_EQ(c.slice(menu + 10, 2), (bytes{0xFF, 0xFF}));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(c.slice(menu + 12 + 15 * i, 15), bytes(lines[i].begin(), lines[i].end())) << i;
  }
  EXPECT_EQ(c.word(menu + 87), menu + 93);
  EXPECT_EQ(c.word(menu + 89), menu + 94);
  EXPECT_EQ(c.word(menu + 91), menu + 95);
  EXPECT_EQ(c.slice(menu + 93, 3), (bytes{0, 0, 0}));
  EXPECT_EQ(c.word(0x3E + 2), menu);  // the button's menu action
  EXPECT_EQ(c.word(0x26), 75);
  EXPECT_EQ(c.run.generated_size(), c.image.size() + 150);
}

TEST(writer, anchors_become_corners) {
  struct row {
    const char* clauses;  // placement of a menu with three items and width 15
    std::uint8_t column, row;
  };
  const row rows[] = {
      {"position(lowerright (79 24))", 65, 20},
      {"position(centercenter (40 12))", 33, 10},
      {"position(upperleft (3 2))", 3, 2},
      {"position(uppercenter (3 2))", 0xFC, 2},  // 3 - 15 / 2 wraps below zero
      {"", 0xFF, 0xFF},
  };
  for (const row& r : rows) {
    compiled_image c(std::string("menucenter (50 5) m: menu (") + r.clauses +
                     " item('A') item('BB')) b: button (menu(m)) mouse (left(b))");
    EXPECT_EQ(c.slice(0x42 + 10, 2), (bytes{r.column, r.row})) << r.clauses;
  }
}

// Every part of the anchor, on boxes of an even and an odd number of items
// and of an even and an odd width: a centred box stands (n + 2) / 2 rows
// above its point and w / 2 columns left of it.
TEST(writer, anchor_parts_on_even_and_odd_boxes) {
  struct row {
    int items;
    int width;
    const char* anchor;
    int x, y;
    std::uint8_t column, row;
  };
  const row rows[] = {
      {2, 16, "centercenter", 40, 12, 32, 10}, {4, 15, "centercenter", 40, 12, 33, 9},
      {3, 15, "centercenter", 40, 12, 33, 10}, {1, 16, "lowercenter", 40, 24, 32, 22},
      {4, 15, "lowerleft", 5, 24, 5, 19},      {2, 15, "centerright", 79, 12, 65, 10},
      {4, 16, "centerleft", 0, 1, 0, 0xFE},    {3, 16, "uppercenter", 3, 2, 0xFB, 2},
      {2, 16, "upperright", 79, 0, 64, 0},
  };
  for (const row& r : rows) {
    // In expert mode a menu has no exit item: its items are the source's.
    std::string items;
    for (int i = 0; i < r.items; ++i) items += "item ('x') ";
    const std::string position =
        std::string(r.anchor) + " (" + std::to_string(r.x) + " " + std::to_string(r.y) + ")";
    compiled_image c("expertmode (yes) m: menu (" + items + "width (" + std::to_string(r.width) +
                     ") position (" + position + ")) b: button (menu(m)) mouse (left(b))");
    EXPECT_EQ(c.word(0x42 + 8), r.width) << position;
    EXPECT_EQ(c.slice(0x42 + 10, 2), (bytes{r.column, r.row}))
        << r.items << " items, width " << r.width << ", " << position;
  }
}

TEST(writer, global_position_given_after_the_menus) {
  compiled_image c(
      "m: menu (item('A') item('BB')) b: button (menu(m)) mouse (left(b)) "
      "position (lowerright (79 24))");
  EXPECT_EQ(c.slice(0x42 + 10, 2), (bytes{65, 20}));
}

TEST(writer, source_without_mouse) {
  compiled_image c("c: cursor (up([up])) comment ('hello')");
  EXPECT_EQ(c.run.warnings(), 1);  // c is never referenced
  EXPECT_EQ(c.word(0x2C), 0);
  for (std::size_t entry = 0; entry < 8; ++entry) EXPECT_EQ(c.word(0x2E + 2 * entry), 0);
  EXPECT_EQ(c.slice(c.image.size() - 8, 8), (bytes{'h', 'e', 'l', 'l', 'o', 0x0D, 0x0A, '$'}));
}

TEST(writer, equal_keystrokes_share_one_block) {
  compiled_image c(
      "c: cursor (up([up]) down([up]) left('x') right([&h2d78]))"
      " b: button (keys([up])) mouse (cursor(c) left(b))");
  EXPECT_EQ(c.run.defs().keystroke_sequences.size(), 2u);
  EXPECT_EQ(c.word(0x3E), c.word(0x3E + 2));       // up and down
  EXPECT_EQ(c.word(0x3E + 4), c.word(0x3E + 6));   // 'x' typed two ways
  EXPECT_EQ(c.word(0x3E + 16 + 2), c.word(0x3E));  // the button's keys
  EXPECT_EQ(c.word(0x2E), 0x3E);                   // the mouse's cursor
}

TEST(writer, cursor_block_and_its_keystrokes) {
  compiled_image c(
      "c: cursor (left([left]) right([right]) up([up]) down([down])"
      " sensitivity(3 4) hysteresis(5 6)) mouse (cursor(c))");
  EXPECT_EQ(c.word(0x2E), 0x3E);  // the mouse's cursor
  // Sequences are stored in the order they were first written: left, right, up, down.
  const bytes blocks = {
      0x54, 0x00,        // up -> [up]
      0x57, 0x00,        // down -> [down]
      0x4E, 0x00,        // left -> [left]
      0x51, 0x00,        // right -> [right]
      3,    0,           // x_sensitivity
      4,    0,           // y_sensitivity
      5,    0,           // x_hysteresis
      6,    0,           // y_hysteresis
      0x01, 0x00, 0x4B,  // 0x4E: [left]
      0x01, 0x00, 0x4D,  // 0x51: [right]
      0x01, 0x00, 0x48,  // 0x54: [up]
      0x01, 0x00, 0x50,  // 0x57: [down]
  };
  EXPECT_EQ(c.slice(0x3E, blocks.size()), blocks);
}

// An even width puts a text one place further right than (width - 1) / 2 would.
TEST(writer, menu_of_even_width) {
  compiled_image c(
      "expertmode (yes) m: menu (title('Ab') item('x') width(10))"
      " b: button (menu(m)) mouse (left(b))");
  const std::size_t menu = 0x3E + 4;  // behind the button's action block
  const std::string lines =
      "\xDA\xC4\xC4 Ab \xC4\xC4\xBF"               // title: even text
      "\xB3    x   \xB3"                           // item: odd text
      "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";  // footer: none
  bytes expected = {
      1,    0,     // item_count
      1,    0,     // always 1
      0x6C, 0x00,  // item table at menu + 12 + 3 * 10
      3,    0,     // lines
      10,   0,     // width
      0xFF, 0xFF,  // no position
  };
  expected.insert(expected.end(), lines.begin(), lines.end());
  const bytes item_table = {
      0x6E, 0x00,  // the item's action block
      0x00,        // which holds no action
  };
  expected.insert(expected.end(), item_table.begin(), item_table.end());
  EXPECT_EQ(c.slice(menu, expected.size()), expected);
}

// The writer frames each text into its menu line: centred between blanks in
// the border, the exit item's text as it stood when the menu was read.
TEST(writer, menu_lines_frame_the_texts) {
  struct row {
    std::string source;
    std::vector<std::string> lines;
  };
  const std::string bar = "\xC4";
  const auto bars = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += bar;
    return s;
  };
  const row rows[] = {
      {"m: menu (title('Menu') item('Open') item('Save as'))",
       {"\xDA" + bars(3) + " Menu " + bars(4) + "\xBF", "\xB3    Open     \xB3",
        "\xB3   Save as   \xB3", "\xB3 Exit Pop-up \xB3", "\xC0" + bars(13) + "\xD9"}},
      // An exit item without text is a blank line.
      {"exitmenu () m: menu (item('x'))",
       {"\xDA" + bars(3) + "\xBF", "\xB3 x \xB3", "\xB3   \xB3", "\xC0" + bars(3) + "\xD9"}},
      // A repeated title replaces the first, whose width still counts.
      {"m: menu (title('a long first title') title('b') item('c'))",
       {"\xDA" + bars(9) + " b " + bars(8) + "\xBF",
        "\xB3" + std::string(10, ' ') + "c" + std::string(9, ' ') + "\xB3",
        "\xB3" + std::string(5, ' ') + "Exit Pop-up" + std::string(4, ' ') + "\xB3",
        "\xC0" + bars(20) + "\xD9"}},
  };
  for (const row& r : rows) {
    compiled_image c(r.source + " b: button (menu(m)) mouse (left(b))");
    const std::size_t menu = 0x3E + 4;  // behind the button's action block
    const std::size_t width = c.word(menu + 8);
    ASSERT_EQ(c.word(menu + 6), r.lines.size()) << r.source;
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
      const bytes line = c.slice(menu + 12 + i * width, width);
      EXPECT_EQ(std::string(line.begin(), line.end()), r.lines[i]) << r.source << " line " << i;
    }
  }
}

TEST(writer, dollar_in_comment_stays_in_the_image) {
  compiled_image c("comment ('cost: $5') comment ('after')");
  const std::string tail = "cost: $5\r\nafter\r\n$";
  EXPECT_EQ(c.slice(c.image.size() - tail.size(), tail.size()), bytes(tail.begin(), tail.end()));
}

// The statements and the end-of-source checks, without the writer.
void read_definitions(test_parser& t) {
  while (dispatch_statement(t.get())) t.scan().skip_blanks();
  check_definitions(t.get());
  ensure_comment(t.defs());
}

// Counts the pieces of a program as the writer hands them over.
class piece_counter final : public program_output {
 public:
  void write(std::span<const std::uint8_t> piece) override {
    ++pieces;
    largest = std::max(largest, piece.size());
    written.insert(written.end(), piece.begin(), piece.end());
  }
  std::size_t pieces = 0;
  std::size_t largest = 0;
  bytes written;
};

TEST(writer, both_passes_agree) {
  const std::string source =
      "c: cursor (up(a)) m: menu (title('x') item('y' keys('q') button(left = k)))"
      " k: button (menu(m) cursor(c)) mouse (cursor(c) left(k))";
  test_parser t(source);
  read_definitions(t);
  ASSERT_EQ(t.report().error_count(), 0) << t.output();
  image_writer writer(t.defs());
  writer.size_image();
  const std::uint32_t sized = writer.image_length();
  piece_counter output;
  writer.write_program(output);
  EXPECT_EQ(writer.image_length(), sized);
  EXPECT_EQ(output.written.size(), loader_length + sized);
  EXPECT_EQ(output.written, test_compilation(source).program());
}

// The writer keeps no copy of the program: a large image reaches the output
// in small pieces, and the pieces together are the program.
TEST(writer, writes_a_large_program_in_small_pieces) {
  std::string source;
  for (int menu = 0; menu < 40; ++menu) {
    source += "m" + std::to_string(menu) + ": menu (\n";
    for (int item = 0; item < 10; ++item) source += "item('" + std::string(70, 'x') + "')\n";
    source += ")\n";
  }
  source += "b: button (\n";
  for (int menu = 0; menu < 40; ++menu) source += "menu(m" + std::to_string(menu) + ")\n";
  source += ") mouse (left(b))";
  test_parser t(source);
  read_definitions(t);
  ASSERT_EQ(t.report().error_count(), 0) << t.output();
  image_writer writer(t.defs());
  piece_counter output;
  writer.write_program(output);
  EXPECT_GT(output.written.size(), 30000u);
  EXPECT_LE(output.largest, loader_length);  // the loader is the largest piece
  EXPECT_GT(output.pieces, output.written.size() / 512);
  EXPECT_EQ(output.written, test_compilation(source).program());
}

// Placing the menus leaves their definitions as the source gave them, so a
// second run of the writer gives the same program.
TEST(writer, writing_changes_no_placement) {
  const std::string source =
      "position (lowerright (79 24)) m: menu (item('A') position (centercenter (40 12)))"
      " menu (item('B'))";
  test_parser t(source);
  read_definitions(t);
  ASSERT_EQ(t.report().error_count(), 0) << t.output();
  image_writer writer(t.defs());
  writer.size_image();
  piece_counter first;
  writer.write_program(first);
  EXPECT_EQ(t.defs().menus[0].position, 10);
  EXPECT_EQ(t.defs().menus[0].column, 40);
  EXPECT_EQ(t.defs().menus[1].position, 0);
  writer.size_image();
  piece_counter second;
  writer.write_program(second);
  EXPECT_EQ(second.written, first.written);
}

TEST(writer, image_over_the_word_limit_is_refused) {
  std::string source;
  for (int menu = 0; menu < 40; ++menu) {
    source += "m" + std::to_string(menu) + ": menu (\n";
    for (int item = 0; item < 22; ++item) source += "item('" + std::string(76, 'x') + "')\n";
    source += ")\n";
  }
  source += "b: button (\n";
  for (int menu = 0; menu < 40; ++menu) source += "menu(m" + std::to_string(menu) + ")\n";
  source += ") mouse (left(b))";
  test_compilation t(source);
  EXPECT_FALSE(t.generated());
  EXPECT_EQ(t.errors(), 1);
  EXPECT_TRUE(t.program().empty());
  EXPECT_NE(t.output().find("exceeds the 65535 bytes allowed"), std::string::npos) << t.output();
}

}  // namespace
}  // namespace kvr
