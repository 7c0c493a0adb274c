/*
 * Drives the core with small menu sources and scripts of mouse and key events on a simulated PC,
 * and checks keystrokes, beeps, screens and the idle state. Most tests are tables: a source is
 * compiled to an image, the script runs against it, and the outcome is compared with the row.
 * Expected menu screens come from the preview of the same image, so core and preview must agree
 * cell by cell. Further tests alter image bytes or shorten the segment to show that the core goes
 * idle and leaves the screen as it was, and the last ones run the example sources.
 */
#include "driver/driver_core.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/popup_box.h"
#include "tests/support/driver_run.h"

namespace kvr::driver {
namespace {

using keys = std::vector<std::uint16_t>;

// Keystrokes are words as the BIOS delivers them, scan code in the high byte and character in the
// low one; the arrow keys have no character, so their low byte is 0.
constexpr std::uint16_t up = 0x4800, down = 0x5000, left = 0x4B00, right = 0x4D00;

keys operator+(keys a, const keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
keys times(int count, const keys& some) {
  keys all;
  for (int i = 0; i < count; ++i) all = all + some;
  return all;
}

std::string times_text(int count, const std::string& text) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

// A script against the keystrokes the application reads.
struct typing_case {
  const char* name;
  std::string source;
  std::string script;
  keys typed;
  // Compared in every row, so a case that leaves it out also demands silence.
  int beeps = 0;
};

// The idle check matters for rows that expect no keys: a core that rejected the image would type
// nothing too and pass them. The checks are all EXPECT and carry the row's name, so one bad row
// neither hides the others nor stays anonymous.
void check_typing(const typing_case& c) {
  const driver_run_result run = run_source(c.source, c.script);
  EXPECT_EQ(run.error, "") << c.name;
  EXPECT_FALSE(run.idle) << c.name;
  EXPECT_EQ(run.keys, c.typed) << c.name;
  EXPECT_EQ(run.pc.beeps, c.beeps) << c.name;
  EXPECT_EQ(run.pc.outside_accesses, 0) << c.name;
}

// Each combination bound to a button that types its own letter.
const std::string every_combination =
    "r: button(keys('r')) m: button(keys('m')) mr: button(keys('M')) l: button(keys('l'))\n"
    "lr: button(keys('L')) lm: button(keys('x')) lmr: button(keys('X'))\n"
    "mouse(right(r) middle(m) middleright(mr) left(l) leftright(lr) leftmiddle(lm)\n"
    "      leftmiddleright(lmr))\n";

// A combination is the union of the buttons held between the first press and the last release. In
// the row where every button counts, the held masks run 4, 5, 1, 3, 2, 0: all three are never down
// together, yet the union is 7 and types X. Two presses with a full release between them stay two
// combinations, r and then l.
TEST(driver_core, each_combination_acts_at_its_last_release) {
  const typing_case cases[] = {
      {"right", every_combination, "buttons right\nbuttons none", keys_of("r")},
      {"middle", every_combination, "buttons middle\nbuttons none", keys_of("m")},
      {"middleright", every_combination, "buttons middleright\nbuttons none", keys_of("M")},
      {"left", every_combination, "press left\nrelease left", keys_of("l")},
      {"leftright", every_combination, "buttons leftright\nbuttons none", keys_of("L")},
      {"leftmiddle", every_combination, "buttons leftmiddle\nbuttons none", keys_of("x")},
      {"leftmiddleright", every_combination, "buttons leftmiddleright\nbuttons none", keys_of("X")},
      {"nothing before the last release",
       every_combination,
       "press left\npress right\n"
       "release left",
       {}},
      {"every button held on the way counts", every_combination,
       "press left\npress right\nrelease left\npress middle\nrelease right\nrelease middle",
       keys_of("X")},
      {"two combinations one after the other", every_combination,
       "press right\nrelease right\npress left\nrelease left", keys_of("rl")},
      {"an unassigned combination does nothing",
       "b: button(keys('b')) mouse(left(b))",
       "buttons right\nbuttons none",
       {}},
      {"and beeps with enablebeep",
       "enablebeep(yes) b: button(keys('b')) mouse(left(b))",
       "buttons right\nbuttons none",
       {},
       1},
  };
  for (const typing_case& c : cases) check_typing(c);
}

// The first step takes hysteresis plus sensitivity: 3 + 5 = 8 mickeys across and 2 + 4 = 6 down.
// Later steps in the same direction take the sensitivity alone, 5 and 4.
const std::string arrows_cursor =
    "arrows: cursor(up([up]) down([down]) left([left]) right([right])\n"
    "               sensitivity(5, 4) hysteresis(3, 2))\n";
const std::string arrows = arrows_cursor + "mouse(cursor(arrows))\n";

// Rows follow from steps = (mickeys - hysteresis) / sensitivity, rounded down. A report of 23
// gives (23 - 3) / 5 = 4 steps; 4 + 4 + 4 + 1 = 13 gives 2, so the remainder carries over between
// reports. After a step to the right, -7 is still short of the 8 that the new direction needs and
// the next -1 completes it. When both axes step in one report, the horizontal keys come first.
TEST(driver_core, motion_types_a_direction_after_hysteresis_every_sensitivity_mickeys) {
  const typing_case cases[] = {
      {"short of the first step", arrows, "move 7 5", {}},
      {"the first step on each axis", arrows, "move 8 6", {right, down}},
      {"left and up", arrows, "move -8 -6", {left, up}},
      {"several steps in one report", arrows, "move 23 0", times(4, {right})},
      {"mickey by mickey", arrows, "move 4 0\nmove 4 0\nmove 4 0\nmove 1 0", {right, right}},
      {"a new direction swallows the hysteresis again",
       arrows,
       "move 8 0\nmove -7 0\nmove -1 0",
       {right, left}},
      {"negative sensitivity turns an axis round",
       "c: cursor(up([up]) down([down]) left([left]) right([right]) sensitivity(-1, 1)"
       " hysteresis(1, 1)) mouse(cursor(c))",
       "move 3 3",
       {left, left, down, down}},
      {"a direction without keys types nothing",
       "c: cursor(left([left]) sensitivity(1, 1) hysteresis(1, 1)) mouse(cursor(c))",
       "move 5 5\nmove -3 0",
       {left, left}},
      {"the whole sequence each step",
       "c: cursor(right('ab') sensitivity(2, 2) hysteresis(1, 1)) mouse(cursor(c))", "move 5 0",
       keys_of("abab")},
      {"no cursor, no keys", "b: button(keys('b')) mouse(left(b))", "move 100 100", {}},
  };
  for (const typing_case& c : cases) check_typing(c);
}

// Shows the order of nested actions and where chains end. A button that types a and then runs
// itself fills the 8 levels, so a comes 8 times before the ninth level is refused. In the pair
// that reach each other the nested button stands before the keys, so typing starts at the deepest
// level, which is b, and alternates on the way back up: babababa. Refusals only set a flag, hence
// one beep even when 40 self-references use up the 256 actions.
TEST(driver_core, actions_run_in_order) {
  const typing_case cases[] = {
      {"keys", "b: button(keys('ab' [enter]) keys('c')) mouse(left(b))",
       "buttons left\nbuttons none", keys_of("ab\rc")},
      {"a button with code 0 runs its actions",
       "b: button(keys('a') button(c) keys('d')) c: button(keys('bc')) mouse(left(b))",
       "buttons left\nbuttons none", keys_of("abcd")},
      {"a cursor switches what motion types",
       arrows_cursor + "b: button(cursor(pages)) pages: cursor(right([pgdn]) sensitivity(1,1)"
                       " hysteresis(1,1)) mouse(cursor(arrows) left(b))",
       "move 8 0\nbuttons left\nbuttons none\nmove 2 0",
       {right, 0x5100}},
      {"a button with a combination binds that entry until the next image",
       "b: button(button(right = c)) c: button(keys('c')) d: button(keys('d'))\n"
       "mouse(left(b) right(d))",
       "buttons right\nbuttons none\nbuttons left\nbuttons none\nbuttons right\nbuttons none",
       keys_of("dc")},
      {"an unassigned combination can be bound",
       "b: button(button(middle = c)) c: button(keys('c')) mouse(left(b))",
       "buttons middle\nbuttons none\nbuttons left\nbuttons none\nbuttons middle\nbuttons none",
       keys_of("c")},
      {"a button that reaches itself ends", "b: button(keys('a') button(b)) mouse(left(b))",
       "buttons left\nbuttons none", times(driver_core::max_depth, keys_of("a"))},
      {"and beeps with enablebeep", "enablebeep(yes) b: button(keys('a') button(b)) mouse(left(b))",
       "buttons left\nbuttons none", times(driver_core::max_depth, keys_of("a")), 1},
      // 40 to the 8th actions without the limit.
      {"a button that reaches itself 40 times ends at the most actions, with one beep",
       "enablebeep(yes) b: button(" + times_text(40, "button(b) ") + ") mouse(left(b))",
       "buttons left\nbuttons none",
       {},
       1},
      {"two buttons that reach each other end",
       "a: button(button(b) keys('a')) b: button(button(a) keys('b')) mouse(left(a))",
       "buttons left\nbuttons none", keys_of("babababa")},
  };
  for (const typing_case& c : cases) check_typing(c);
}

// The snapshot shows menu `index` of the image where and as the preview
// draws it, the highlight on `highlight`, and the first screen elsewhere.
void expect_menu_shown(const driver_run_result& run, std::size_t snapshot,
                       const std::vector<std::uint8_t>& image, std::size_t index, int highlight,
                       const char* name) {
  // An ASSERT here leaves only this helper, which is enough to keep the index below within the
  // snapshots; the calling test goes on.
  ASSERT_LT(snapshot, run.screens.size()) << name;
  const driver_snapshot& shown = run.screens[snapshot];
  const previewed_menu menu = preview_of(image, index);
  EXPECT_EQ(shown.open_menu, menu_offset(image, index)) << name;
  EXPECT_EQ(shown.highlight, highlight) << name;
  // The highlight takes whichever of the two attributes the box does not use.
  const std::uint16_t box = menu.reverse_video ? reverse_attribute : normal_attribute;
  const std::uint16_t lit = menu.reverse_video ? normal_attribute : reverse_attribute;
  int differences = 0;
  for (int row = 0; row < driver_pc_simulated::rows; ++row) {
    for (int column = 0; column < driver_pc_simulated::columns; ++column) {
      const int line = row - menu.row;
      const int at = column - menu.column;
      std::uint16_t expected = run.pc.first_screen[row * driver_pc_simulated::columns + column];
      if (line >= 0 && line < static_cast<int>(menu.lines.size()) && at >= 0 &&
          at < static_cast<int>(menu.lines[line].size())) {
        const bool lit_cell =
            line == highlight + 1 && at > 0 && at + 1 < static_cast<int>(menu.lines[line].size());
        // A cell is the attribute in the high byte and the character in the low one. The cast to
        // an unsigned byte is needed for characters from 80h up: as a negative char they would be
        // sign-extended and overwrite the attribute.
        expected = static_cast<std::uint16_t>((lit_cell ? lit : box) << 8 |
                                              static_cast<std::uint8_t>(menu.lines[line][at]));
      }
      // Differences are counted so that a wrong box gives one failure with the whole screen
      // printed, not one for each cell.
      if (shown.cells[row * driver_pc_simulated::columns + column] != expected) ++differences;
    }
  }
  EXPECT_EQ(differences, 0) << name << "\n" << screen_characters(shown.cells);
}

// Compares characters and attributes of the entire screen, so a single cell not put back fails.
// Comparing inside EXPECT_TRUE lets the message show the screen as text.
void expect_first_screen(const driver_run_result& run, std::size_t snapshot, const char* name) {
  ASSERT_LT(snapshot, run.screens.size()) << name;
  EXPECT_EQ(run.screens[snapshot].open_menu, 0) << name;
  EXPECT_TRUE(run.screens[snapshot].cells == run.pc.first_screen)
      << name << "\n"
      << screen_characters(run.screens[snapshot].cells);
}

// The items differ in length and one leads to another menu, and main comes first in the source,
// which makes it index 0.
const std::string small_menus =
    "main: menu(title('T') item('A', keys('a')) item('BB', keys('b')) item('Sub', menu(sub)))\n"
    "sub: menu(item('S', keys('s')))\n"
    "pop: button(menu(main)) mouse(leftright(pop))\n";

// One run takes three snapshots: popped up, moved and chosen. With the default y settings 12
// mickeys move the highlight by one item, so the left button picks BB and types b; the third
// snapshot shows that choosing put the screen back.
TEST(driver_core, a_menu_pops_up_as_the_preview_draws_it_and_its_item_is_chosen) {
  const std::vector<std::uint8_t> image = compiled_image(small_menus);
  const driver_run_result run = run_driver(menu_segment_of(image),
                                           "buttons leftright\nbuttons none\nscreen\n"
                                           "move 0 12\nscreen\n"
                                           "buttons left\nbuttons none\nscreen\n");
  EXPECT_EQ(run.error, "");
  expect_menu_shown(run, 0, image, 0, 0, "popped up");
  expect_menu_shown(run, 1, image, 0, 1, "moved down");
  expect_first_screen(run, 2, "chosen");
  EXPECT_EQ(run.keys, keys_of("b"));
  EXPECT_EQ(run.pc.outside_accesses, 0);
}

// A menu of three items and the exit item, popped up by both buttons.
std::string menu_source(const std::string& options, const std::string& position = "",
                        const std::string& mouse = "") {
  // The main menu has index 0 and the submenu index 1, which the tables below rely on. Options go
  // in front of the definitions, so a case can also define a cursor there and name it through the
  // mouse argument.
  return options + "\nmain: menu(" + position +
         " title('Main') item('One', keys('1')) item('Two', keys('2'))"
         " item('Three...', menu(sub)))\n"
         "sub: menu(title('Sub') item('Four', keys('4')))\n"
         "pop: button(menu(main)) mouse(leftright(pop) " +
         mouse + ")\n";
}

// The release is part of it: a combination acts when its last button goes up.
const char* const pop_up = "buttons leftright\nbuttons none\n";

// The menu pops up where the preview puts it, and the right button puts
// the screen back.
void expect_placed_as_preview(const std::string& source, const char* name) {
  // The right button closes the menu without choosing, so the second snapshot tests the restored
  // cells and nothing an action might have done.
  const std::vector<std::uint8_t> image = compiled_image(source);
  const driver_run_result run = run_driver(
      menu_segment_of(image), std::string(pop_up) + "screen\nbuttons right\nbuttons none\nscreen");
  EXPECT_EQ(run.error, "") << name;
  expect_menu_shown(run, 0, image, 0, 0, name);
  expect_first_screen(run, 1, name);
  EXPECT_EQ(run.pc.outside_accesses, 0) << name;
}

// The anchors use the corners, edge middles and centre of a screen with columns 0 to 79 and rows 0
// to 24. The last three rows would put part of the box off the screen.
TEST(driver_core, a_menu_stands_where_the_preview_puts_it_at_every_anchor_and_clipped) {
  const char* const positions[] = {
      "",  // left to the driver: centred
      "position(upperleft(0, 0))",
      "position(uppercenter(40, 0))",
      "position(upperright(79, 0))",
      "position(centerleft(0, 12))",
      "position(centercenter(40, 12))",
      "position(centerright(79, 12))",
      "position(lowerleft(0, 24))",
      "position(lowercenter(40, 24))",
      "position(lowerright(79, 24))",
      // Past the upper-left and the lower-right edges.
      "position(lowerright(5, 3))",
      "position(upperleft(70, 20))",
      "position(upperleft(-100, 100))",
  };
  for (const char* position : positions) {
    expect_placed_as_preview(menu_source("", position), position);
  }
}

// Here the placement comes from options outside the menu statement. Expected positions are not
// spelled out: the preview reads them from the same compiled image.
TEST(driver_core, fixedmenu_and_the_global_position_place_menus_through_the_compiler) {
  const char* const options[] = {"fixedmenu(yes)", "fixedmenu(yes) menucenter(10, 5)",
                                 "position(lowerleft(3, 20))",
                                 "position(lowerleft(3, 20)) fixedmenu(no)"};
  for (const char* option : options) expect_placed_as_preview(menu_source(option), option);
}

TEST(driver_core, reverse_video_no_shows_the_box_in_normal_video_with_a_reverse_highlight) {
  const std::vector<std::uint8_t> image = compiled_image(menu_source("reversevideo(no)"));
  const driver_run_result run =
      run_driver(menu_segment_of(image), std::string(pop_up) + "move 0 12\nscreen");
  // Makes sure that the option reached the image. Otherwise core and preview could agree on the
  // default colours and the comparison would prove nothing about this one.
  EXPECT_FALSE(preview_of(image, 0).reverse_video);
  expect_menu_shown(run, 0, image, 0, 1, "reversevideo(no)");
}

// A script against what the screen shows after it and the keys it typed.
struct menu_case {
  const char* name;
  std::string options;
  std::string script;  // after the main menu popped up
  int menu = -1;       // the menu open at the end: an index, or -1 for none
  // Not looked at when no menu is open at the end.
  int highlight = 0;
  keys typed;
  int beeps = 0;
  std::string mouse = "";  // more entries of the mouse statement
};

// With y sensitivity 3 and hysteresis 1, 3 mickeys are too few and 4 move one item; 7 move two,
// and -4 then goes back one, to item 1. Three items and the exit item make 3 the last index, where
// a move of 500 stops. Sensitivity 0 acts as 10, so 10 mickeys fall short of 1 + 10 and one more
// completes the step. The cursor row moves 3 inside the menu and 3 after it: closing clears the
// counter, so only the second move types, (3 - 1) / 1 = 2 keys.
TEST(driver_core, the_highlight_moves_and_buttons_choose_or_close) {
  const menu_case cases[] = {
      {"the highlight starts on the first item", "", "", 0, 0, {}},
      {"y hysteresis then y sensitivity",
       "sensitivity(10, 3) hysteresis(2, 1)",
       "move 0 3",
       0,
       0,
       {}},
      {"one item down", "sensitivity(10, 3) hysteresis(2, 1)", "move 0 4", 0, 1, {}},
      {"horizontal motion does nothing",
       "sensitivity(1, 1) hysteresis(1, 1)",
       "move 50 0",
       0,
       0,
       {}},
      {"up again", "sensitivity(10, 3) hysteresis(2, 1)", "move 0 7\nmove 0 -4", 0, 1, {}},
      {"stops at the last item", "", "move 0 500", 0, 3, {}},
      {"stops at the first item", "", "move 0 12\nmove 0 -500", 0, 0, {}},
      {"negative y sensitivity turns it round",
       "sensitivity(10, -3) hysteresis(2, 1)",
       "move 0 4\nmove 0 -4",
       0,
       1,
       {}},
      {"y sensitivity 0 counts as 10",
       "sensitivity(10, 0) hysteresis(2, 1)",
       "move 0 10\nmove 0 1",
       0,
       1,
       {}},
      {"the left button chooses", "", "move 0 12\nbuttons left\nbuttons none", -1, 0, keys_of("2")},
      {"a combination with the left button chooses", "", "buttons leftright\nbuttons none", -1, 0,
       keys_of("1")},
      {"a chosen menu action pops that menu up",
       "",
       "move 0 24\nbuttons left\nbuttons none",
       1,
       0,
       {}},
      {"and its item types", "",
       "move 0 24\nbuttons left\nbuttons none\nbuttons left\n"
       "buttons none",
       -1, 0, keys_of("4")},
      {"the exit item closes", "", "move 0 100\nbuttons left\nbuttons none", -1, 0, {}},
      {"the right button closes", "", "move 0 12\nbuttons right\nbuttons none", -1, 0, {}},
      {"so does the middle one", "", "buttons middle\nbuttons none", -1, 0, {}},
      {"motion between menus types nothing while one is open",
       "c: cursor(down('d') sensitivity(1, 1) hysteresis(1, 1))",
       "move 0 3\nbuttons right\nbuttons none\nmove 0 3", -1, 0, keys_of("dd"), 0, "cursor(c)"},
      {"novice mode: the right button leaves the menu open",
       "novicemode(yes)",
       "move 0 12\nbuttons right\nbuttons none",
       0,
       1,
       {}},
      {"and beeps with enablebeep",
       "novicemode(yes) enablebeep(yes)",
       "buttons right\nbuttons none",
       0,
       0,
       {},
       1},
      {"novice mode: the exit item closes",
       "novicemode(yes)",
       "move 0 100\nbuttons left\nbuttons none",
       -1,
       0,
       {}},
      {"expert mode: no exit item, the right button closes",
       "expertmode(yes)",
       "move 0 100\nscreen\nbuttons right\nbuttons none",
       -1,
       0,
       {}},
      {"enablekbdint: a key closes the menu", "enablekbdint(yes)", "key A", -1, 0, {}},
      {"without it the key leaves the menu open", "", "key A", 0, 0, {}},
  };
  for (const menu_case& c : cases) {
    const std::vector<std::uint8_t> image = compiled_image(menu_source(c.options, "", c.mouse));
    // The snapshot added at the end is the one judged, so a script may take others on the way;
    // that is why the checks below use the last index.
    const driver_run_result run =
        run_driver(menu_segment_of(image), std::string(pop_up) + c.script + "\nscreen");
    EXPECT_EQ(run.error, "") << c.name;
    if (c.menu >= 0) {
      expect_menu_shown(run, run.screens.size() - 1, image, c.menu, c.highlight, c.name);
    } else {
      expect_first_screen(run, run.screens.size() - 1, c.name);
    }
    EXPECT_EQ(run.keys, c.typed) << c.name;
    EXPECT_EQ(run.pc.beeps, c.beeps) << c.name;
  }
}

// Without the exit item the last index is 2 instead of 3, so the same long move stops one line
// higher.
TEST(driver_core, expert_mode_highlight_stops_on_the_last_item_of_the_source) {
  const std::vector<std::uint8_t> image = compiled_image(menu_source("expertmode(yes)"));
  const driver_run_result run =
      run_driver(menu_segment_of(image), std::string(pop_up) + "move 0 100\nscreen");
  expect_menu_shown(run, 0, image, 0, 2, "expert mode");
}

// The refused menu accounts for the one beep and must leave no cell changed. The left button then
// types k, which shows that refusing a menu neither damages nor idles the core.
TEST(driver_core, no_menu_pops_up_in_a_graphics_mode_and_keys_still_work) {
  const std::string source =
      "enablebeep(yes) pop: button(menu(main)) k: button(keys('k'))\n"
      "main: menu(item('A')) mouse(leftright(pop) left(k))";
  const driver_run_result run = run_source(
      source, std::string(pop_up) + "screen\nbuttons left\nbuttons none", {.text_mode = false});
  expect_first_screen(run, 0, "graphics mode");
  EXPECT_EQ(run.keys, keys_of("k"));
  EXPECT_EQ(run.pc.beeps, 1);
}

const std::string five_keys = "b: button(keys('abcde')) mouse(left(b))";

// With room for two, abcde types a and b and leaves three waiting; one tick adds c and d, and a
// second one adds e. Pressing twice leaves 3 + 5 = 8 waiting, because new keys line up behind old
// ones, and four ticks of two would clear them.
TEST(driver_core, keys_that_find_the_buffer_full_wait_for_the_tick_in_order) {
  const char* const press = "buttons left\nbuttons none\n";
  struct buffer_case {
    const char* name;
    std::string script;
    std::size_t capacity;
    keys typed;
    std::uint16_t waiting;
    int beeps;
  };
  const buffer_case cases[] = {
      {"room for two: three wait", press, 2, keys_of("ab"), 3, 0},
      {"each tick types what fits", std::string(press) + "tick", 2, keys_of("abcd"), 1, 0},
      {"until none waits", std::string(press) + "tick 2", 2, keys_of("abcde"), 0, 0},
      {"new keys queue behind the waiting ones", std::string(press) + press + "tick 5", 2,
       keys_of("abcdeabcde"), 0, 0},
      {"no room at all: every key waits",
       "buttons left\nbuttons none\nbuttons left\nbuttons none\n",
       0,
       {},
       10,
       0},
  };
  for (const buffer_case& c : cases) {
    const driver_run_result run = run_source(five_keys, c.script, {.buffer_capacity = c.capacity});
    EXPECT_EQ(run.keys, c.typed) << c.name;
    EXPECT_EQ(run.waiting_keys, c.waiting) << c.name;
    EXPECT_EQ(run.pc.beeps, c.beeps) << c.name;
  }
  // Five presses of 15 keys make 75 with no room in the buffer. A single beep means that the first
  // four presses, 60 keys, fit in the queue and only the fifth overflowed. No beep option is set:
  // lost keys are signalled regardless.
  const std::string many = "b: button(keys('abcdefghijklmno')) mouse(left(b))";
  std::string script;
  for (int i = 0; i < 5; ++i) script += "buttons left\nbuttons none\n";
  const driver_run_result lost = run_source(many, script, {.buffer_capacity = 0});
  EXPECT_EQ(lost.waiting_keys, key_queue::capacity);
  EXPECT_EQ(lost.pc.beeps, 1);  // once, at the press that lost keys
}

// The same script runs with and without the option. The second run, with c, d and e still waiting,
// shows that the 0 of the first comes from the option and not from an empty queue.
TEST(driver_core, enablekbdint_drops_the_waiting_keys) {
  const std::string script = "buttons left\nbuttons none\nkey x";
  EXPECT_EQ(
      run_source("enablekbdint(yes)" + five_keys, script, {.buffer_capacity = 2}).waiting_keys, 0);
  EXPECT_EQ(run_source(five_keys, script, {.buffer_capacity = 2}).waiting_keys, 3);
}

TEST(driver_core, a_new_image_starts_afresh) {
  std::vector<std::uint8_t> segment = menu_segment_of(
      compiled_image("b: button(button(right = c)) c: button(keys('c')) d: button(keys('d'))\n"
                     "t: button(cursor(other)) mine: cursor(right('m')) other: cursor(right('o'))\n"
                     "mouse(cursor(mine) left(b) right(d) middle(t))"));
  driver_pc_simulated pc;
  // The core is built directly here, since the test has to announce a new image halfway through.
  driver_core core(segment.data(), static_cast<std::uint32_t>(segment.size()), pc.host());
  const std::uint16_t first_cursor = core.cursor_in_force();
  EXPECT_NE(first_cursor, 0);
  // Left binds the right button to c, and middle switches to the other cursor. Both changes live
  // in the core and not in the image, so reloading the same bytes must undo them.
  for (const std::uint8_t mask : {button_left, button_middle}) {
    core.buttons(mask);
    core.buttons(0);
  }
  EXPECT_NE(core.cursor_in_force(), first_cursor);
  core.image_loaded();
  EXPECT_EQ(core.cursor_in_force(), first_cursor);
  core.buttons(button_right);
  core.buttons(0);
  pc.application_reads();
  EXPECT_EQ(pc.read_keys, keys_of("d"));  // the binding to c is gone
}

// A byte of the image changed, and what the core does with it.
struct damage_case {
  // Named in the failure messages of both loops below.
  const char* name;
  std::string source;
  std::size_t offset;  // negative from the end when `from_end`
  std::uint8_t value;
  bool from_end = false;
};

TEST(driver_core, an_image_it_does_not_expect_or_damage_found_later_makes_it_idle) {
  const std::string menu =
      "pop: button(menu(main)) main: menu(item('A', keys('a')))\n"
      "mouse(leftright(pop))";
  const std::string keys_only = "b: button(keys('b')) mouse(leftright(b))";
  // The header takes 3Eh bytes, then come a count byte and one 3-byte action entry (kind and
  // target word), so the menu block starts at 42h.
  const std::size_t menu_block = 0x3E + 1 + 3;  // behind the button's action block
  // Faults in the marker or in the image's end are caught when the image is taken in, before any
  // button is pressed. Offset 2Dh is the high byte of the end word at 2Ch.
  const damage_case found_at_load[] = {
      {"another marker", keys_only, 0, 0xF0},
      {"image_end past the segment", keys_only, 0x2D, 0x7F},
      {"image_end inside the header", keys_only, 0x2C, 0x10},
  };
  for (const damage_case& c : found_at_load) {
    std::vector<std::uint8_t> image = compiled_image(c.source);
    image[c.offset] = c.value;
    const driver_run_result run = run_driver(image, std::string(pop_up) + "screen");
    EXPECT_TRUE(run.idle) << c.name;
    EXPECT_EQ(run.keys, keys{}) << c.name;
  }
  EXPECT_TRUE(run_source("main: menu(item('A'))", "").idle) << "no mouse definition";

  // These images load normally and fail only when the press follows the damaged reference. The
  // table entry for left and right, mask 5, is the word at 2Eh + 2 * 5 = 38h; changing its high
  // byte at 39h points it to 70xxh. The action block at 3Eh holds its count, then the kind at 3Fh,
  // the target at 40h and, for a nested button, the combination at 42h. With keys alone, 42h is
  // instead the count of the key sequence.
  const damage_case found_in_use[] = {
      {"a mouse entry past the image", keys_only, 0x2E + 2 * 5 + 1, 0x70},
      {"an action of no kind", keys_only, 0x3F, 9},
      {"a combination code that is odd",
       "b: button(button(left = c)) c: button()"
       " mouse(leftright(b))",
       0x3E + 4, 7},
      {"a keystroke count past the image", keys_only, 0x42, 0xFF},
      {"a menu with another line count", menu, menu_block + 6, 9},
      {"a menu's item table past the image", menu, menu_block + 5, 0x70},
      {"a menu wider than its lines", menu, menu_block + 9, 0x20},
  };
  for (const damage_case& c : found_in_use) {
    std::vector<std::uint8_t> image = compiled_image(c.source);
    // Stops before the write below if the compiled image turns out shorter than the offset
    // expects.
    ASSERT_LT(c.offset, image.size()) << c.name;
    image[c.offset] = c.value;
    const driver_run_result run =
        run_driver(menu_segment_of(image), std::string(pop_up) + "screen");
    EXPECT_TRUE(run.idle) << c.name;
    EXPECT_EQ(run.keys, keys{}) << c.name;
    // Going idle must also leave no half-drawn box, so the screen is compared as well as the keys.
    expect_first_screen(run, 0, c.name);
    EXPECT_EQ(run.pc.outside_accesses, 0) << c.name;
  }
}

// Removing one byte is enough to refuse the menu, which pins the check to the exact size of the
// save area. The full segment at the end is the control: it shows that the missing byte and not
// the menu itself caused the refusal.
TEST(driver_core, a_menu_whose_cells_the_segment_cannot_save_never_pops_up) {
  const std::vector<std::uint8_t> image = compiled_image(menu_source(""));
  std::vector<std::uint8_t> segment = menu_segment_of(image);
  segment.pop_back();  // one byte short of the save area
  const driver_run_result run = run_driver(segment, std::string(pop_up) + "screen");
  EXPECT_TRUE(run.idle);
  expect_first_screen(run, 0, "segment one byte short");
  EXPECT_FALSE(run_driver(menu_segment_of(image), pop_up).idle);
}

// Reads the bytes unchanged, line ends included. A file that cannot be opened gives an empty
// string.
std::string example(const std::string& name) {
  std::ifstream in(std::string(KVR_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The expected codes are BIOS keystrokes: 4300h is F9, 1C0Dh is Enter and 011Bh is Escape. In the
// last case the left button types Enter, 14 mickeys type one right arrow and the right button
// types Escape.
TEST(driver_core, the_examples_menus_type_what_their_items_say) {
  struct example_case {
    const char* name;
    const char* script;
    keys typed;
  };
  const example_case cases[] = {
      // The script of doc/driver.md.
      {"PLAIN.KVR",
       "buttons leftright\nbuttons none\nscreen\nmove 0 24\nbuttons left\nbuttons none",
       keys_of("Y")},
      {"LOTUS.KVR",
       "buttons leftright\nbuttons none\nmove 0 90\nbuttons left\nbuttons none",
       {0x4300}},
      {"LOTUS.KVR",
       "press left\nrelease left\nmove 14 0\nbuttons right\nbuttons none",
       {0x1C0D, right, 0x011B}},
  };
  for (const example_case& c : cases) {
    const std::vector<std::uint8_t> image = compiled_image(example(c.name));
    const driver_run_result run = run_driver(menu_segment_of(image), c.script);
    EXPECT_EQ(run.error, "") << c.name;
    EXPECT_EQ(run.keys, c.typed) << c.name << "\n" << c.script;
    // Only a script that asks for a snapshot gets the screen check; the one that does takes it
    // right after the menu popped up, hence menu 0 and highlight 0.
    if (!run.screens.empty()) expect_menu_shown(run, 0, image, 0, 0, c.name);
  }
}

TEST(driver_core, every_examples_menu_buttons_pop_up_their_menu_as_the_preview_draws_it) {
  // Indexed by the button mask, left 4, middle 2 and right 1, so mask 5 gives leftright.
  const char* const names[] = {"none", "right",     "middle",     "middleright",
                               "left", "leftright", "leftmiddle", "leftmiddleright"};
  int examples = 0;
  // Walking the directory means that an example added later is tested without a change here.
  for (const auto& entry : std::filesystem::directory_iterator(KVR_SOURCE_DIR "/examples")) {
    if (entry.path().extension() != ".KVR") continue;
    const std::string name = entry.path().filename().string();
    const std::vector<std::uint8_t> image = compiled_image(example(name));
    const std::vector<menu_button> buttons = menu_buttons(image);
    EXPECT_FALSE(buttons.empty()) << name << " has no button that pops up a menu";
    ++examples;
    for (const menu_button& button : buttons) {
      const std::string combination = names[button.mask];
      // Moving up by 100 keeps the highlight on the first item, so the run also covers motion in
      // the open menu before the right button.
      const driver_run_result run =
          run_driver(menu_segment_of(image), "buttons " + combination +
                                                 "\nbuttons none\nscreen\nmove 0 -100\n"
                                                 "buttons right\nbuttons none\nscreen");
      const std::string what = name + " " + combination;
      expect_menu_shown(run, 0, image, button.menu, 0, what.c_str());
      // The right button closes it and puts the screen back (in novice mode it stays).
      if (run.screens.size() == 2 && run.screens[1].open_menu == 0) {
        expect_first_screen(run, 1, what.c_str());
      }
    }
  }
  // Without this, a directory with no matching file would let the test pass with nothing checked.
  EXPECT_GT(examples, 0);
}

}  // namespace
}  // namespace kvr::driver
