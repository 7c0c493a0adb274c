#include "image/image_reader.h"

#include <gtest/gtest.h>

#include <functional>

#include "image/image_dump.h"
#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

namespace format = image_format;
using bytes = std::vector<std::uint8_t>;

// A button with two actions, a menu with an item and the exit item, one
// shared keystroke block. Laid out by hand from the format:
//   0x3E button: 02, 04 -> keys 0x96, 03 -> menu 0x45
//   0x45 menu: 2 items, width 15, 4 lines, item table 0x8D
//   0x91 item 1: 01, 04 -> keys 0x96;  0x95 item 2 (exit): 00
//   0x96 keys: 01 'x';  0x99 comments: CR LF "$";  length 0x9C
constexpr std::string_view small_source =
    "b: button (keys ('x') menu (m))\n"
    "m: menu (title (\"T\") item (\"A\", keys ('x')))\n"
    "mouse (left (b))\n";

bytes compiled_image(const std::string& source) {
  test_compilation run{source};
  EXPECT_TRUE(run.generated()) << run.output();
  return bytes(run.program().begin() + format::loader_length, run.program().end());
}

bytes small_image() { return compiled_image(std::string(small_source)); }

void put_word(bytes& image, std::size_t at, std::uint16_t value) {
  image[at] = value & 0xFF;
  image[at + 1] = value >> 8;
}

TEST(image_reader, reads_every_block_of_a_compiled_program) {
  test_compilation run{std::string(small_source)};
  const image_model::read_result read = read_menu_program(run.program());
  ASSERT_TRUE(read.image) << read.error->message;
  const image_model::menu_image& image = *read.image;
  EXPECT_EQ(read.image_start, format::loader_length);
  EXPECT_EQ(image.length, 0x9Cu);
  EXPECT_EQ(image.options[0], default_options[image_marker]);
  EXPECT_EQ(image.max_menu_cells(), 60);
  EXPECT_EQ(image.total_size, 0x9C + 120);
  EXPECT_EQ(image.image_end, 0x9C);
  EXPECT_EQ(image.mouse_table, (std::array<std::uint16_t, 8>{0, 0, 0, 0, 0x3E, 0, 0, 0}));
  EXPECT_TRUE(image.cursors.empty());

  ASSERT_EQ(image.buttons.size(), 1u);
  ASSERT_EQ(image.buttons[0].actions.size(), 2u);
  EXPECT_EQ(image.buttons[0].offset, 0x3E);
  EXPECT_EQ(image.buttons[0].actions[0].kind, format::kind_keys);
  EXPECT_EQ(image.buttons[0].actions[0].target, 0x96);
  EXPECT_EQ(image.buttons[0].actions[1].kind, format::kind_menu);
  EXPECT_EQ(image.buttons[0].actions[1].target, 0x45);

  ASSERT_EQ(image.menus.size(), 1u);
  const image_model::menu_block& menu = image.menus[0];
  EXPECT_EQ(menu.offset, 0x45);
  EXPECT_EQ(menu.width, 15);
  EXPECT_EQ(menu.column, format::unplaced);
  EXPECT_EQ(menu.row, format::unplaced);
  EXPECT_EQ(menu.item_table, 0x8D);
  ASSERT_EQ(menu.lines.size(), 4u);
  EXPECT_EQ(menu.lines[1], "\xB3      A      \xB3");
  EXPECT_EQ(menu.lines[2], "\xB3 Exit Pop-up \xB3");
  ASSERT_EQ(menu.items.size(), 2u);
  EXPECT_EQ(menu.items[0].offset, 0x91);
  EXPECT_EQ(menu.items[0].actions[0].target, 0x96);
  EXPECT_EQ(menu.items[1].offset, 0x95);
  EXPECT_TRUE(menu.items[1].actions.empty());

  ASSERT_EQ(image.keystrokes.size(), 1u);
  EXPECT_EQ(image.keystrokes[0].offset, 0x96);
  EXPECT_EQ(image.keystrokes[0].codes, (std::vector<std::uint16_t>{0x2D78}));
  EXPECT_EQ(image.comments, (std::vector<std::string>{""}));
}

// The loader's bytes are not looked at, and a bare image reads the same.
TEST(image_reader, ignores_the_loader_and_reads_bare_images) {
  const bytes image = small_image();
  bytes zero_loader(format::loader_length, 0);
  ASSERT_GT(image.size(), 0u);
  zero_loader.insert(zero_loader.end(), image.begin(), image.end());
  const auto from_program = read_menu_program(zero_loader);
  const auto bare = read_menu_program(image);
  ASSERT_TRUE(from_program.image && bare.image);
  EXPECT_EQ(bare.image_start, 0u);
  EXPECT_EQ(dump_image(*from_program.image), dump_image(*bare.image));
}

// A bare image longer than a loader is still read as one, and its faults
// are reported as a bare image's.
TEST(image_reader, long_bare_image_is_no_program) {
  std::string source;
  for (int i = 0; i < 30; ++i) source += "comment ('" + std::string(60, 'c') + "')\n";
  bytes image = compiled_image(source);
  ASSERT_GT(image.size(), format::loader_length);
  EXPECT_TRUE(read_menu_program(image).image);
  put_word(image, format::total_size_offset, 0);
  const auto read = read_menu_program(image);
  ASSERT_FALSE(read.image);
  EXPECT_EQ(read.error->offset, format::total_size_offset);
}

// Cursor blocks, every button combination, comment lines with "$" inside,
// and runs of blocks that a reader could mistake for one another.
TEST(image_reader, tells_neighbouring_blocks_apart) {
  test_compilation run(
      "comment ('one $') comment ('two')\n"
      "c: cursor (up ([up]) left ()) cursor (right ([&h0100]))\n"
      "b: button () button (button (leftmiddleright = b) cursor (c)) button ()\n"
      "menu (item (\"x\", keys ()))\n"
      "mouse (cursor (c) right (b))\n");
  ASSERT_TRUE(run.generated()) << run.output();
  const auto read = read_menu_program(run.program());
  ASSERT_TRUE(read.image) << read.error->message;
  const image_model::menu_image& image = *read.image;
  ASSERT_EQ(image.cursors.size(), 2u);
  EXPECT_EQ(image.cursors[0].x_sensitivity, 10);
  EXPECT_EQ(image.cursors[0].y_hysteresis, 2);
  ASSERT_EQ(image.buttons.size(), 3u);
  EXPECT_TRUE(image.buttons[0].actions.empty());
  EXPECT_EQ(image.buttons[1].actions[0].combination, 14);
  EXPECT_EQ(image.buttons[1].actions[1].target, image.cursors[0].offset);
  EXPECT_EQ(image.menus.size(), 1u);
  ASSERT_EQ(image.keystrokes.size(), 3u);
  EXPECT_TRUE(image.keystrokes[1].codes.empty());
  EXPECT_EQ(image.comments, (std::vector<std::string>{"one $", "two"}));
}

TEST(image_reader, names_the_offset_and_what_was_expected) {
  struct damage {
    const char* what;
    std::function<void(bytes&)> apply;
    std::size_t offset;
    std::string message;
  };
  const damage cases[] = {
      {"truncated", [](bytes& b) { b.resize(40); }, 40,
       "truncated: an image has a 62-byte header and a comment block"},
      {"bad marker", [](bytes& b) { b[0] = 0; }, 0, "expected the image marker F1F1, found 0xF100"},
      {"other version", [](bytes& b) { put_word(b, 2, 0x0204); }, 2,
       "expected the image version 0203, found 0x0204"},
      {"reserved word", [](bytes& b) { put_word(b, 0x20, 1); }, 0x20,
       "expected a reserved word of 0, found 0x0001"},
      {"reference into the middle of a block", [](bytes& b) { put_word(b, 0x36, 0x3F); }, 0x36,
       "expected a reference to a button definition's action block, but 0x003F is the start "
       "of no block"},
      {"reference of the wrong kind", [](bytes& b) { put_word(b, 0x36, 0x45); }, 0x36,
       "expected a reference to a button definition's action block, but 0x0045 is the start "
       "of a menu block"},
      {"keys action reaching a menu", [](bytes& b) { put_word(b, 0x3E + 2, 0x45); }, 0x40,
       "expected a reference to a keystroke block, but 0x0045 is the start of a menu block"},
      {"item table reference", [](bytes& b) { put_word(b, 0x45 + 4, 0x8E); }, 0x49,
       "expected the item table's reference 0x008D, found 0x008E"},
      {"item table entry", [](bytes& b) { put_word(b, 0x8D + 2, 0x94); }, 0x8F,
       "expected item 2's reference 0x0095, found 0x0094"},
      {"comment block without $", [](bytes& b) { b.back() = ' '; }, 0x9B,
       "expected the comment block to end in \"$\""},
      {"comment line without CR LF",
       [](bytes& b) {
         b[0x99] = 'x';
         b[0x9A] = 'y';
       },
       0x99, "expected CR LF to end the last comment line"},
      {"comment offset past the end", [](bytes& b) { put_word(b, 0x2A, 0x9A); }, 0x2A,
       "expected the comment block's offset between 0x003E and 0x0099, found 0x009A"},
      {"max_menu_cells", [](bytes& b) { put_word(b, 0x26, 61); }, 0x26,
       "expected max_menu_cells 60, the largest menu, found 61"},
      {"total_size", [](bytes& b) { put_word(b, 0x28, 0x9C); }, 0x28,
       "expected total_size 276, the image and its save area, found 156"},
      {"image_end", [](bytes& b) { put_word(b, 0x2C, 0x9B); }, 0x2C,
       "expected image_end 0 or the image length 156, found 155"},
      {"mouse entry without a mouse", [](bytes& b) { put_word(b, 0x2C, 0); }, 0x36,
       "expected no mouse table entry in an image without a mouse definition (image_end 0)"},
      {"action kind 5", [](bytes& b) { b[0x3F] = 5; }, 0x3E,
       "expected cursor, action, menu and keystroke blocks up to the comment block at 0x0099"},
      {"16 keystrokes", [](bytes& b) { b[0x96] = 16; }, 0x3E,
       "expected cursor, action, menu and keystroke blocks up to the comment block at 0x0099"},
  };
  for (const damage& d : cases) {
    bytes image = small_image();
    d.apply(image);
    for (const bool in_program : {false, true}) {
      // Without its marker a bare image is no longer told from a program.
      if (!in_program && image[0] != 0xF1) continue;
      bytes file = image;
      if (in_program) file.insert(file.begin(), format::loader_length, 0x90);
      const auto read = read_menu_program(file);
      ASSERT_FALSE(read.image) << d.what;
      EXPECT_EQ(read.error->offset, d.offset + (in_program ? format::loader_length : 0)) << d.what;
      EXPECT_EQ(read.error->message, d.message) << d.what;
    }
  }
}

// Each of the five reserved header words must be 0.
TEST(image_reader, refuses_a_nonzero_word_in_every_reserved_place) {
  for (std::size_t word = 0; word < format::reserved_words; ++word) {
    const std::size_t at = format::reserved_offset + 2 * word;
    bytes image = small_image();
    put_word(image, at, 0x0100);
    const auto read = read_menu_program(image);
    ASSERT_FALSE(read.image) << "reserved word " << word;
    EXPECT_EQ(read.error->offset, at);
    EXPECT_EQ(read.error->message, "expected a reserved word of 0, found 0x0100");
  }
}

// A button action's combination is twice a button mask: even, at most 14.
TEST(image_reader, reads_only_combinations_that_are_twice_a_mask) {
  // 0x3E: the button's action block 01, then 01 (button) 3E 00, then the combination.
  const bytes image = compiled_image("b: button (button (left = b)) mouse (left (b))");
  constexpr std::size_t combination = 0x3E + 4;
  ASSERT_EQ(image[combination], 8);
  for (int value = 0; value <= 16; ++value) {
    bytes changed = image;
    changed[combination] = static_cast<std::uint8_t>(value);
    const auto read = read_menu_program(changed);
    const bool twice_a_mask = value % 2 == 0 && value <= 14;
    ASSERT_EQ(read.image.has_value(), twice_a_mask) << value;
    if (twice_a_mask) {
      EXPECT_EQ(read.image->buttons[0].actions[0].combination, value);
    }
  }
}

// The bytes of a cursor block without directions (eight zero bytes, then the
// values) also read as eight empty action blocks and a keystroke block, and
// in this program every reference then still reaches a block of its kind.
// Only the cursor reading stores each sequence once.
TEST(image_reader, reads_the_division_a_compiler_lays_out) {
  const bytes image = compiled_image(
      "button (cursor (c))\n"
      "b: button (keys ('t' [f3] [&d4177] [&h0110]) cursor (c) keys ('\"'))\n"
      "button (button (middleright = b))\n"
      "c: cursor ()\n");
  const auto read = read_menu_program(image);
  ASSERT_TRUE(read.image) << read.error->message;
  ASSERT_EQ(read.image->cursors.size(), 1u);
  EXPECT_EQ(read.image->cursors[0].offset, 0x3E);
  EXPECT_EQ(read.image->buttons.size(), 3u);
  EXPECT_EQ(read.image->keystrokes.size(), 2u);
}

}  // namespace
}  // namespace kvr
