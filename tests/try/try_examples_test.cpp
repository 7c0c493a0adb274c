// kvr --try FILE --events SCRIPT on every example, as a menu author uses it:
// scripts of mouse events against the keystrokes that the menus must type
// (worked out from each source and doc/driver.md), every main menu's screen
// against what --preview draws, and the scripts and files it must refuse.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/release/release_support.h"
#include "tests/support/shell_quoting.h"
#include "tests/support/temporary_folder.h"

namespace kvr {
namespace {

using release_test::command_run;
using release_test::run_command;
using test_support::shell_quoted;

// Both buttons down and up again: the examples pop up their main menu so.
constexpr std::string_view pop = "buttons leftright\nbuttons none\n";
constexpr std::string_view left = "press left\nrelease left\n";
constexpr std::string_view right = "press right\nrelease right\n";

std::string write_file(const std::filesystem::path& name, std::string_view text) {
  std::ofstream(name, std::ios::binary) << text;
  return name.string();
}

// The lines of kvr --try's output that are not a screen's 25 lines.
std::vector<std::string> lines_but_screens(const std::string& output) {
  std::vector<std::string> kept;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    kept.push_back(line);
    if (line.starts_with("screen at line ")) {
      for (int row = 0; row < 25 && std::getline(lines, line); ++row) {
      }
    }
  }
  return kept;
}

command_run try_script(const std::string& file, std::string_view script,
                       const std::string& options = "") {
  const test_support::temporary_folder folder;
  const std::string events = write_file(folder.path() / "events", script);
  return run_command("env LC_ALL=C.UTF-8 " + shell_quoted(KVR_PROGRAM) + " --try " +
                     shell_quoted(file) + " --events " + shell_quoted(events) + " " + options);
}

struct typing_case {
  const char* example;
  const char* what;
  std::string script;
  std::vector<std::string> output;  // keystroke lines, "beep", screen headings
};

std::vector<typing_case> typing_cases() {
  const std::string p(pop), l(left), r(right);
  return {
      // y sensitivity 8, hysteresis 2: 2 + 11 x 8 mickeys reach the 12th item.
      {"LOTUS", "both buttons, down to Recalculate, left", p + "move 0 90\n" + l, {"[f9]"}},
      {"LOTUS", "a submenu's first item", p + l + l, {"\"/WIC\" [enter]"}},
      {"LOTUS",
       "Mouse moves, one screen at a time: the cursor of pages",
       p + "move 0 74\n" + l + "move 0 10\n" + l + "screen\nmove 0 32\nmove 0 -44\n",
       {"screen at line 9: no menu open; cursor screens", "[pgdn]", "[pgup] [pgup]"}},
      {"LOTUS",
       "the buttons alone, motion between menus",
       l + r + "move 14 0\nmove 0 -10\nmove -3 0\n",
       {"[enter]", "[esc]", "[right]", "[up]"}},
      {"LOTUS",
       "the middle button pops the menu up, the right one closes it",
       "press middle\nrelease middle\nscreen\n" + r + "screen\n",
       {"screen at line 3: menu main (1 of 9) open, item 1 highlighted; cursor cells",
        "screen at line 6: no menu open; cursor cells"}},
      {"LOTUS",
       "the exit item closes the menu and types nothing",
       p + "move 0 112\nscreen\n" + l + "screen\n",
       {"screen at line 4: menu main (1 of 9) open, item 14 highlighted; cursor cells",
        "screen at line 7: no menu open; cursor cells"}},
      // novicemode: the right button does not close a menu; its exit item does.
      {"PLAIN",
       "novice mode keeps the menu open on the right button",
       p + r + "screen\nmove 0 22\n" + l,
       {"screen at line 5: menu main (1 of 10) open, item 1 highlighted; cursor arrows", "\"Y\""}},
      {"PLAIN", "Digits: a submenu's item", p + "move 0 102\n" + l + "move 0 22\n" + l, {"\"2\""}},
      {"ACCESS", "the first two items", p + l + p + "move 0 10\n" + l, {"[f9]", "[f10]"}},
      // enablebeep: a combination the mouse definition leaves free beeps.
      {"DBASE",
       "a free combination beeps; Structure",
       "buttons leftmiddle\nbuttons none\n" + p + "move 0 26\n" + l,
       {"beep", "\"DISP STRU\" [enter]"}},
      {"DBASE", "the cursor keys of fields", "move 14 0\nmove 0 -14\n", {"[c-d]", "[c-e]"}},
      {"FC", "Recalculate now", p + "move 0 50\n" + l, {"\"!\""}},
      {"FW", "Help, the last item", p + "move 0 62\n" + l, {"[f1]"}},
      {"MP80", "Type a value", p + "move 0 12\n" + l, {"\"V\""}},
      {"PE", "Find text", p + "move 0 50\n" + l, {"[esc] \"L /\""}},
      // x hysteresis 3, sensitivity 14: 16 mickeys type nothing, 17 one key.
      {"SC3", "the edge of the hysteresis", "move 16 0\nmove 1 0\n" + p + l, {"[right]", "\"=\""}},
      {"VC80", "Blank this entry", p + "move 0 18\n" + l, {"\"/B\""}},
      {"VW", "the Volkswriter menu", p + l, {"[esc]"}},
      {"WP", "Save the document", p + "move 0 18\n" + l, {"[f10]"}},
      {"WRITE", "Type or edit", p + l, {"[esc] \"1\" [enter]"}},
      // A menu item binds the left button to another button definition.
      {"WS",
       "the left button marks a block's start",
       r + p + l + l + l + l,
       {"[c-u]", "[c-k] \"B\"", "[c-k] \"B\""}},
  };
}

TEST(try_examples, type_what_their_sources_say) {
  for (const typing_case& c : typing_cases()) {
    const command_run run = try_script(release_test::example_source(c.example).string(), c.script);
    EXPECT_EQ(run.status, 0) << c.example << ": " << c.what << "\n" << run.output;
    EXPECT_EQ(lines_but_screens(run.output), c.output) << c.example << ": " << c.what;
  }
}

// A menu program reads back as its source: the same keys.
TEST(try_examples, programs_type_as_their_sources) {
  const std::string script = std::string(pop) + "move 0 90\n" + std::string(left) + "move 0 40\n";
  const command_run program =
      try_script(release_test::built_menu_program("LOTUS").string(), script);
  const command_run source = try_script(release_test::example_source("LOTUS").string(), script);
  ASSERT_EQ(program.status, 0) << program.output;
  EXPECT_EQ(program.output, source.output);
  EXPECT_EQ(program.output, "[f9]\n[down] [down] [down] [down]\n");
}

// The lines of one menu's screen in --preview's output, found by its label.
std::vector<std::string> preview_screen(const std::string& output, const std::string& label) {
  std::istringstream lines(output);
  std::string line;
  std::vector<std::string> screen;
  while (std::getline(lines, line)) {
    if (!line.starts_with(label + " (menu ")) continue;
    for (int row = 0; row < 25 && std::getline(lines, line); ++row) screen.push_back(line);
    break;
  }
  return screen;
}

std::vector<std::string> tried_screen(const std::string& output) {
  std::istringstream lines(output);
  std::string line;
  std::vector<std::string> screen;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) screen.push_back(line);
  return screen;
}

class example_try : public testing::TestWithParam<std::string_view> {};

// The popped-up menu stands where the preview draws it, in its characters
// and its video; only the highlighted first item is in the other video.
TEST_P(example_try, pops_up_the_main_menu_as_the_preview_draws_it) {
  const std::string source = release_test::example_source(GetParam()).string();
  for (const char* color : {"never", "always"}) {
    const std::string option = std::string("--color=") + color;
    const command_run preview = run_command("env LC_ALL=C.UTF-8 " + shell_quoted(KVR_PROGRAM) +
                                            " --preview " + option + " " + shell_quoted(source));
    ASSERT_EQ(preview.status, 0) << preview.output;
    const command_run tried = try_script(source, std::string(pop) + "screen\n", option);
    ASSERT_EQ(tried.status, 0) << tried.output;
    const std::vector<std::string> expected = preview_screen(preview.output, "main");
    const std::vector<std::string> shown = tried_screen(tried.output);
    ASSERT_EQ(expected.size(), 25u) << preview.output;
    ASSERT_EQ(shown.size(), 25u) << tried.output;
    int differing = 0;
    for (int row = 0; row < 25; ++row) {
      if (shown[row] == expected[row]) continue;
      ++differing;
      // In colour, the first item's row differs by its video alone.
      EXPECT_STREQ(color, "always") << "row " << row << "\n" << shown[row] << "\n" << expected[row];
      EXPECT_NE(shown[row].find("\x1b[0m"), std::string::npos) << "row " << row;
    }
    EXPECT_EQ(differing, std::string(color) == "always" ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(examples, example_try, testing::ValuesIn(release_test::example_aliases),
                         [](const auto& info) { return std::string(info.param); });

// Nothing is printed for a script or a file that cannot be used: a message
// with the place, and status 1.
TEST(try_examples, refuse_bad_scripts_and_files) {
  const test_support::temporary_folder folder;
  const std::string lotus = release_test::example_source("LOTUS").string();
  const std::string not_a_program = write_file(folder.path() / "NOT.COM", "MZ not a menu program");
  const std::string broken = write_file(folder.path() / "BROKEN.KVR", "mouse(left(nowhere))\n");
  struct bad_case {
    std::string file;
    std::string script;
    std::string message;
  };
  const bad_case cases[] = {
      {lotus, "screen\njump 1 2\n", "events:2: unknown event: expected move, press, release"},
      {lotus, "press left\npress thumb\n", "events:2: expected left, middle or right"},
      {lotus, "key [f11]\n", "events:1: expected a key"},
      {lotus, "move 0 200\nmove 0 8\n", "events:2: the move takes the pointer off the screen"},
      {lotus, "move -321 0\n", "events:1: the move takes the pointer off the screen"},
      {lotus, "move 319 0\n# the last column\nmove 1 0\n", "events:3: the move takes"},
      {not_a_program, "screen\n", "NOT.COM is not a menu program: at 0x0015, truncated"},
      {broken, "screen\n", "Label nowhere is not defined"},
      {(folder.path() / "MISSING.KVR").string(), "screen\n", "MISSING.KVR cannot be opened"},
  };
  for (const bad_case& c : cases) {
    const command_run run = try_script(c.file, c.script);
    EXPECT_EQ(run.status, 1) << c.script << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.script << run.output;
    EXPECT_EQ(run.output.find("screen at line"), std::string::npos) << c.script << run.output;
  }
  // A script that moves to the screen's edges and no further is good.
  const command_run edges = try_script(lotus, "move 319 0\nmove -639 0\nmove 0 207\nmove 0 -399\n");
  EXPECT_EQ(edges.status, 0) << edges.output;
}

// The script comes from standard input with "-", and the output is the same
// on every run.
TEST(try_examples, read_standard_input_and_give_the_same_output_each_run) {
  const std::string command =
      "printf 'buttons leftright\\nbuttons none\\nscreen\\nmove 0 40\\n"
      "screen\\n' | env LC_ALL=C " +
      shell_quoted(KVR_PROGRAM) + " --try " +
      shell_quoted(release_test::example_source("PLAIN").string()) + " --events -";
  const command_run first = run_command(command);
  const command_run second = run_command(command);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(first.output, second.output);
  // In the C locale the box is ASCII.
  EXPECT_NE(first.output.find("+------ Keys -------+"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("item 4 highlighted"), std::string::npos) << first.output;
}

}  // namespace
}  // namespace kvr
