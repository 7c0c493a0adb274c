#include "driver/driver_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/popup_box.h"
#include "tests/support/driver_run.h"

namespace kvr::driver {
namespace {

using keys = std::vector<std::uint16_t>;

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

// A script against the keystrokes the application reads.
struct typing_case {
  const char* name;
  std::string source;
  std::string script;
  keys typed;
  int beeps = 0;
};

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

const std::string arrows_cursor =
    "arrows: cursor(up([up]) down([down]) left([left]) right([right])\n"
    "               sensitivity(5, 4) hysteresis(3, 2))\n";
const std::string arrows = arrows_cursor + "mouse(cursor(arrows))\n";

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
  ASSERT_LT(snapshot, run.screens.size()) << name;
  const driver_snapshot& shown = run.screens[snapshot];
  const previewed_menu menu = preview_of(image, index);
  EXPECT_EQ(shown.open_menu, menu_offset(image, index)) << name;
  EXPECT_EQ(shown.highlight, highlight) << name;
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
        expected = static_cast<std::uint16_t>((lit_cell ? lit : box) << 8 |
                                              static_cast<std::uint8_t>(menu.lines[line][at]));
      }
      if (shown.cells[row * driver_pc_simulated::columns + column] != expected) ++differences;
    }
  }
  EXPECT_EQ(differences, 0) << name << "\n" << screen_characters(shown.cells);
}

void expect_first_screen(const driver_run_result& run, std::size_t snapshot, const char* name) {
  ASSERT_LT(snapshot, run.screens.size()) << name;
  EXPECT_EQ(run.screens[snapshot].open_menu, 0) << name;
  EXPECT_TRUE(run.screens[snapshot].cells == run.pc.first_screen)
      << name << "\n"
      << screen_characters(run.screens[snapshot].cells);
}

const std::string small_menus =
    "main: menu(title('T') item('A', keys('a')) item('BB', keys('b')) item('Sub', menu(sub)))\n"
    "sub: menu(item('S', keys('s')))\n"
    "pop: button(menu(main)) mouse(leftright(pop))\n";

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

}  // namespace
}  // namespace kvr::driver
