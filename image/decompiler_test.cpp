#include "image/decompiler.h"

#include <gtest/gtest.h>

#include <functional>

#include "image/image_reader.h"
#include "image/program_limits.h"
#include "tests/support/round_trip.h"
#include "tests/support/sized_menu_source.h"
#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

namespace format = image_format;
using bytes = std::vector<std::uint8_t>;

bytes compiled(const std::string& source) {
  test_compilation run(source);
  EXPECT_TRUE(run.generated()) << run.output();
  return run.program();
}

decompiled_source decompiled(const bytes& program) {
  const auto read = read_menu_program(program);
  EXPECT_TRUE(read.image) << read.error->message;
  return read.image ? decompile(*read.image, "TEST.COM") : decompiled_source{};
}

TEST(decompiler, writes_the_source_a_person_would) {
  const bytes program = compiled(
      "sensitivity (4 4)\n"
      "comment ('Say \"hi\"')\n"
      "arrows: cursor (left ([left]) right ([right]) up ([up]) down ([down]))\n"
      "slow: cursor (sensitivity (20, 4))\n"
      "ok: button (keys ([enter]))\n"
      "pick: button (menu (files))\n"
      "files: menu (title (\"Files\") item (\"Open\", keys (\"/FO\" [enter])) "
      "item (\"Fast\", cursor (arrows), button (left = ok)) width (20))\n"
      "mouse (cursor (arrows), left (ok), leftright (pick))\n");
  EXPECT_EQ(*decompiled(program).source,
            "; Menu source recovered by kvr --decompile from TEST.COM\n"
            "sensitivity (4, 4)\n"
            "comment ('Say \"hi\"')\n"
            "\n"
            "cursor1: cursor (left ([left]), right ([right]), up ([up]), down ([down]))\n"
            "\n"
            "cursor (sensitivity (20, 4))\n"
            "\n"
            "button1: button (keys ([enter]))\n"
            "\n"
            "button2: button (menu (menu1))\n"
            "\n"
            "menu1: menu (\n"
            "    title (\"Files\")\n"
            "    item (\"Open\", keys (\"/FO\" [enter]))\n"
            "    item (\"Fast\", cursor (cursor1), button (left = button1))\n"
            "    width (20)\n"
            ")\n"
            "\n"
            "mouse (cursor (cursor1), left (button1), leftright (button2))\n");
}

// In UTF-8 every code page 437 byte of a quoted text is its character, while
// the rest of the source (the remark naming the file included) is as it was.
TEST(decompiler, writes_quoted_texts_in_utf8_when_asked) {
  const bytes program = compiled(
      "comment ('Caf\x82 \x01\x1B')\n"
      "m: menu (title ('\xDA\xC4\xBF') item ('\xE1\xFF', keys ('x')))\n"
      "b: button (menu (m)) mouse (left (b))\n");
  const auto read = read_menu_program(program);
  ASSERT_TRUE(read.image);
  const std::string source =
      *decompile(*read.image, "Caf\xC3\xA9.COM", {.utf8_texts = true}).source;
  EXPECT_EQ(source.substr(0, source.find('\n')),
            "; Menu source recovered by kvr --decompile from Caf\xC3\xA9.COM");
  EXPECT_NE(source.find("comment (\"Caf\u00e9 \x01\x1B\")"), std::string::npos) << source;
  const std::string odd_name =
      *decompile(*read.image, "a\nmouse (left (b))\x1A.COM", {.utf8_texts = true}).source;
  EXPECT_EQ(odd_name.substr(0, odd_name.find('\n')),
            "; Menu source recovered by kvr --decompile from a?mouse (left (b))?.COM");
  EXPECT_NE(source.find("title (\"\u250c\u2500\u2510\")"), std::string::npos) << source;
  EXPECT_NE(source.find("item (\"\u00df\u00a0\", keys (\"x\"))"), std::string::npos) << source;
}

// Sources whose images are easy to get back wrong: each must compile, and
// its image must decompile to a source that compiles to the same bytes.
TEST(decompiler, round_trips_tricky_images) {
  const char* const sources[] = {
      // keystroke blocks in an order only interleaved statements give
      "m: menu (item ('x', keys ('1')))\n"
      "b: button (keys ('2'))\n"
      "c: cursor (up ('3') down ('1'))\n"
      "menu (item ('y', keys ('2') keys ('3') menu (m)))\n"
      "mouse (cursor (c) left (b))\n",
      // sequences nothing uses, left by cursor clauses given twice
      "c: cursor (left ('a') up ('q') left ('b') up ('b'))\n"
      "cursor ()\n"
      "cursor (right ('y') right ('z'))\n"
      "mouse (cursor (c))\n",
      // texts: quotes, blanks at either end, "$", empty title, wide menus
      "comment ('He said \"it''s\" $5') comment ('')\n"
      "exitmenu ()\n"
      "a: menu (title ('') item ('  lead') item ('trail  ') footer ('q\"q') width (30))\n"
      "menu (item ('\xB3\xC4', menu (a)) item (\"'\"))\n",
      // exit texts and expert mode switched between menus
      "expertmode (yes) m: menu (item ('only', menu (m)) item ('no actions'))\n"
      "expertmode (no) exitmenu ('Leave') menu (item ('one'))\n"
      "exitmenu ('Exit Pop-up') menu (item ('two'))\n",
      "expertmode (yes) menu (item ('a')) menu (item ('b') item ('c'))\n",
      // every global option away from its default; fixed and own positions
      "sensitivity (0, -5) hysteresis (3, 1) reversevideo (no) enablebeep (yes)\n"
      "enablekbdint (yes) novicemode (yes) position (lowerright (80 25))\n"
      "c: cursor (hysteresis (4 1)) b: button (button (b) button (right = b) cursor (c))\n"
      "menu (item ('x') position (uppercenter (3 2))) menu (item ('y'))\n"
      "mouse (leftmiddleright (b))\n",
      // nothing but defaults: the source still needs a statement
      "fixedmenu (no)\n",
      "menucenter (-5, 300) fixedmenu (no) menu (item ('a') position (centercenter (0 0)))\n",
      // keystrokes that only a number or a key name gives
      "b: button (keys ([&h0000] [&d65535] ')' '(' [enter] [c-enter] [plus] [s-tab]\n"
      "  [&h00E9] \"'\" ' ' [&h1E41] [&h0041]) keys () keys ('\"' \"a'b\"))\n"
      "mouse (right (b))\n",
      // a sequence that first comes in as a cursor clause given twice, and
      // that a later statement names
      "c: cursor (up ('o') up ('a'))\n"
      "b: button (keys ('a'))\n"
      "button (keys ('o'))\n"
      "mouse (cursor (c) left (b))\n",
      // the same behind a button that brings in the next sequence
      "c: cursor (up ('a') up ('x') up ('a'))\n"
      "b: button (keys ('y'))\n"
      "button (keys ('x'))\n"
      "mouse (cursor (c) left (b))\n",
      // menus that open menus, buttons and cursors that share sequences, a
      // cursor that nothing refers to
      "c1: cursor (up ('o') down ([down]) up ('a'))\n"
      "b0: button (keys ('a'))\n"
      "m: menu (item ('open', menu (m2)) item ('x', keys ('p')))\n"
      "b1: button (keys ('p') keys ('o'))\n"
      "m2: menu (item ('back', menu (m), keys ([down])))\n"
      "spare: cursor (left ('q'))\n"
      "mouse (cursor (c1), left (b0), right (b1))\n",
  };
  for (const char* source : sources) {
    const round_trip_result trip = round_trip(compiled(source));
    EXPECT_EQ(trip.result, round_trip_result::same) << source << "\n"
                                                    << trip.detail << "\n"
                                                    << trip.source;
  }
}

// Where a statement names a sequence that an earlier cursor brought in by a
// clause given twice, the cursor gets that clause back.
TEST(decompiler, writes_a_clause_given_twice_for_a_sequence_it_brought_in) {
  const bytes program = compiled(
      "c: cursor (up ('o') up ('a')) b: button (keys ('a')) button (keys ('o'))\n"
      "mouse (cursor (c) left (b))\n");
  EXPECT_EQ(*decompiled(program).source,
            "; Menu source recovered by kvr --decompile from TEST.COM\n"
            "\n"
            "cursor1: cursor (up (\"o\"), up (\"a\"))\n"
            "\n"
            "button1: button (keys (\"a\"))\n"
            "\n"
            "button (keys (\"o\"))\n"
            "\n"
            "mouse (cursor (cursor1), left (button1))\n");
}

TEST(decompiler, loader_bytes_do_not_matter) {
  bytes program = compiled("b: button (keys ('x')) mouse (left (b))");
  const std::string source = *decompiled(program).source;
  std::fill(program.begin(), program.begin() + format::loader_length, 0);
  EXPECT_EQ(*decompiled(program).source, source);
  EXPECT_EQ(round_trip(program).result, round_trip_result::same);
}

void put_word(bytes& program, std::size_t image_offset, std::uint16_t value) {
  program[format::loader_length + image_offset] = value & 0xFF;
  program[format::loader_length + image_offset + 1] = value >> 8;
}

// Images that read well but that no source gives: the refusal names the
// block and the reason.
TEST(decompiler, refuses_images_no_source_gives) {
  // Offsets by hand: the header ends at 0x3E, where the first block starts.
  struct refusal {
    const char* what;
    const char* source;
    std::function<void(bytes&)> apply;
    std::string message;
  };
  const refusal cases[] = {
      {"both modes", "b: button () mouse (left (b))",
       [](bytes& p) {
         put_word(p, 0x18, 1);
         put_word(p, 0x1A, 1);
       },
       "the header sets both novice_mode and expert_mode"},
      {"flag of 2", "b: button () mouse (left (b))", [](bytes& p) { put_word(p, 0x14, 2); },
       "the header word enable_beep at 0x0014 is neither 0 nor 1"},
      {"global hysteresis 0", "b: button () mouse (left (b))",
       [](bytes& p) { put_word(p, 0x0A, 0); },
       "the header's hysteresis words at 0x0008 are not both at least 1"},
      {"anchor code 8", "b: button () mouse (left (b))", [](bytes& p) { put_word(p, 0x0E, 8); },
       "the header word menu_position at 0x000E holds no anchor code"},
      {"cursor hysteresis -1", "c: cursor () mouse (cursor (c))",
       [](bytes& p) { put_word(p, 0x3E + 12, 0xFFFF); },
       "the cursor block at 0x003E has a hysteresis below 1"},
      {"empty mouse table", "b: button () mouse (left (b))", [](bytes& p) { put_word(p, 0x36, 0); },
       "the header says there is a mouse definition (image_end) but its table at 0x002E is empty"},
      {"action without target", "b: button (keys ('x')) mouse (left (b))",
       [](bytes& p) { put_word(p, 0x3E + 2, 0); },
       "the action block at 0x003E has an action without a target"},
      {"keystroke block stored twice", "b: button (keys ('x') keys ('y')) mouse (left (b))",
       [](bytes& p) {
         p[format::loader_length + 0x49] = 'x';
         p[format::loader_length + 0x4A] = 0x2D;
       },
       "the keystroke block at 0x0048 repeats the one at 0x0045; equal sequences are stored once"},
      {"keystroke blocks out of order", "b: button (keys ('x') keys ('y')) mouse (left (b))",
       [](bytes& p) {
         put_word(p, 0x3E + 2, 0x48);
         put_word(p, 0x3E + 5, 0x45);
       },
       "the keystroke block at 0x0045 stands where no order of the statements brings its "
       "sequence in"},
      {"unframed line", "m: menu (item ('a')) b: button (menu (m)) mouse (left (b))",
       [](bytes& p) { p[format::loader_length + 0x42 + 12 + 15 + 1] = 'X'; },
       "the menu block at 0x0042's line 2 is not a framed menu line"},
      {"NUL in a text", "menu (item ('ab'))",
       [](bytes& p) { p[format::loader_length + 0x3E + 12 + 15 + 6] = 0; },
       "the menu block at 0x003E's line 2 holds a byte no quoted text can hold"},
  };
  for (const refusal& r : cases) {
    bytes program = compiled(r.source);
    r.apply(program);
    const decompiled_source result = decompiled(program);
    EXPECT_FALSE(result.source) << r.what;
    EXPECT_EQ(result.refusal, r.message) << r.what;
  }
}

// A program larger than DOS runs comes from no source: the image one byte
// over the largest, and the largest that offsets allow, are refused; the
// largest that DOS runs comes back.
TEST(decompiler, refuses_images_of_programs_too_large_for_dos) {
  using program_limits::max_image_length;
  const bytes program =
      compiled(test_support::menu_source_of_image_length(max_image_length).source);
  const bytes image(program.begin() + format::loader_length, program.end());
  ASSERT_EQ(image.size(), max_image_length);
  EXPECT_EQ(round_trip(image).result, round_trip_result::same);
  for (const std::size_t length :
       {std::size_t{max_image_length} + 1, std::size_t{format::max_image_size}}) {
    // Longer comment lines, and the header's total size to match.
    bytes grown = image;
    grown.insert(grown.begin() + format::header_size, length - image.size(), 'x');
    grown[format::total_size_offset] = length & 0xFF;
    grown[format::total_size_offset + 1] = static_cast<std::uint8_t>(length >> 8);
    const auto read = read_menu_program(grown);
    ASSERT_TRUE(read.image) << read.error->message;
    const decompiled_source result = decompile(*read.image, "BIG.COM");
    EXPECT_FALSE(result.source) << length;
    EXPECT_EQ(result.refusal, "the image of " + std::to_string(length) +
                                  " bytes makes a menu program of " +
                                  std::to_string(length + format::loader_length) +
                                  " bytes, more than the 64942 bytes that DOS can run");
  }
}

}  // namespace
}  // namespace kvr
