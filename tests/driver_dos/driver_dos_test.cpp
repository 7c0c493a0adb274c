// TALVORIN.COM under DOSBox, headless. From the release disk: INSTALL LOTUS onto B:, then
// B:AUTOEXEC.BAT loads the driver and LOTUS's menus and "starts LOTUS", here MPROBE.EXE, which
// reads keys through interrupt 16h and dumps every new state of the text screen while a mouse
// on COM1's null modem moves, pops up the main menu, moves down and chooses. Then the interrupt
// 33h services, a second load, an old processor and a graphics mode.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "image/image_reader.h"
#include "preview/screen.h"
#include "tests/dos/dosbox_run.h"
#include "tests/driver_dos/serial_mouse.h"
#include "tests/release/release_support.h"
#include "tests/support/files.h"

namespace kvr::driver_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using release_test::temporary_folder;
using test_support::read_file;
using test_support::write_file;
using ::testing::HasSubstr;

struct logged_key {
  std::uint16_t keystroke;
  int tick;
};
struct logged_screen {
  std::string name;
  int tick;
};
struct probe_log {
  std::vector<logged_key> keys;
  std::vector<logged_screen> screens;
};

probe_log read_probe_log(const fs::path& file) {
  probe_log log;
  std::istringstream lines(read_file(file));
  for (std::string word, tick; lines >> word >> tick;) {
    if (word.rfind("SCREEN", 0) == 0) {
      log.screens.push_back({word, std::stoi(tick)});
    } else {
      log.keys.push_back(
          {static_cast<std::uint16_t>(std::stoul(word, nullptr, 16)), std::stoi(tick)});
    }
  }
  return log;
}

// A screen dump: 2000 cells, character low, attribute high.
std::vector<std::uint16_t> read_screen(const fs::path& file) {
  const std::string bytes = read_file(file);
  std::vector<std::uint16_t> cells(bytes.size() / 2);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                          static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
  }
  return cells;
}

// The screen that MPROBE paints before it starts: each row's letter on blue.
std::uint16_t pattern_cell(int column, int row) {
  (void)column;
  return static_cast<std::uint16_t>(0x1F00 | ('a' + row % 26));
}

std::vector<std::uint16_t> pattern_screen() {
  std::vector<std::uint16_t> cells(80 * 25);
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column)
      cells[row * 80 + column] = pattern_cell(column, row);
  }
  return cells;
}

// A menu of a built menu program (the first, or the one whose top line holds `title`), as
// `kvr --preview` places and draws it.
screen preview_of_menu(std::string_view alias, std::string_view title = "") {
  const std::string program = read_file(release_test::built_menu_program(alias));
  const image_model::read_result read =
      read_menu_program({reinterpret_cast<const std::uint8_t*>(program.data()), program.size()});
  EXPECT_TRUE(read.image.has_value());
  for (const image_model::menu_block& menu : read.image->menus) {
    if (menu.lines.front().find(title) == std::string::npos) continue;
    return draw_menu(
        menu_box_from_image(menu.lines, menu.column, menu.row, read.image->options[0x0C / 2]));
  }
  ADD_FAILURE() << alias << " has no menu " << title;
  return {};
}

std::string describe(const std::vector<std::uint16_t>& cells) {
  std::string text;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const auto byte = static_cast<unsigned char>(cells[row * 80 + column] & 0xFF);
      text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '#';
    }
    text += '\n';
  }
  return text;
}

// A menu box on MPROBE's pattern: outside the box the pattern; in it the characters that
// `kvr --preview` draws, black on light grey (reverse video) but for the highlighted item's line
// between the borders, light grey on black.
void expect_menu_on_pattern(const std::vector<std::uint16_t>& cells, const screen& preview,
                            int highlighted_item) {
  ASSERT_EQ(cells.size(), 80u * 25u);
  int top = -1;
  int left = -1;
  int right = -1;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      if (preview.at(column, row).look == cell_look::outside) continue;
      if (top < 0) top = row;
      if (left < 0 || column < left) left = column;
      if (column > right) right = column;
    }
  }
  ASSERT_GE(top, 0);
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const screen_cell& expected = preview.at(column, row);
      const std::uint16_t cell = cells[row * 80 + column];
      if (expected.look == cell_look::outside) {
        ASSERT_EQ(cell, pattern_cell(column, row)) << column << ", " << row << "\n"
                                                   << describe(cells);
        continue;
      }
      const bool lit = row == top + 1 + highlighted_item && column > left && column < right;
      ASSERT_EQ(cell, (lit ? 0x0700 : 0x7000) | expected.byte) << column << ", " << row << "\n"
                                                               << describe(cells);
    }
  }
}

// Release folder and a destination for INSTALL, DOSBox's C: with MPROBE.EXE and the
// "application" batch file that MOUSE.BAT starts.
class driver_under_dos : public ::testing::Test {
 protected:
  void SetUp() override {
    release_test::put_standin_files(outside_.path(), release_test::outside_files.size());
    const release_test::command_run made =
        release_test::run_release_script(outside_.path().string(), "", release());
    ASSERT_EQ(made.status, 0) << made.output;
    fs::create_directory(destination());
    fs::copy_file(KVR_MOUSE_PROBE, drive_c() / "MPROBE.EXE");
  }

  fs::path release() const { return work_.path() / "release"; }
  fs::path destination() const { return work_.path() / "b"; }
  fs::path drive_c() const { return drive_c_.path(); }

  temporary_folder outside_;
  temporary_folder work_;
  temporary_folder drive_c_;
};

// LOTUS: the "cells" cursor (sensitivity 12 across, 8 down, hysteresis 2), both buttons pop up
// the main menu at column 2, row 3; its third item, "Copy a range...", types "/C".
TEST_F(driver_under_dos, lotus_menus_pop_up_move_choose_and_type_from_the_release_disk) {
  serial_mouse mouse({
      {1200ms, 40, 0},              // right: 2 swallowed, then one key for every 12
      {800ms, 0, 0, true, true},    // both buttons down
      {200ms, 0, 0, false, false},  // and up: the main menu
      {1200ms, 0, 18},              // down two items: 2 swallowed, then 8 each
      {1200ms, 0, 0, true, false},  // left button: choose
      {200ms, 0, 0, false, false},
  });
  ASSERT_NE(mouse.port(), 0);
  write_file(drive_c() / "LOTUS.BAT", "C:\r\nMPROBE W 9\r\nB:\r\n");
  write_file(drive_c() / "ANS.TXT", "N\nN\n\n");
  write_file(drive_c() / "ENTERS.TXT", "\r\n\r\n\r\n\r\n");

  const dosbox_outcome outcome = run_in_dosbox(
      drive_c(),
      {"set PATH=Z:\\;C:\\", "imgmount a \"" + (release() / "KVR.IMG").string() + "\" -t floppy",
       "mount b \"" + destination().string() + "\"",
       "a:", "INSTALL LOTUS /1 < C:\\ANS.TXT > C:\\INSTALL.TXT",
       "b:", "command /c AUTOEXEC < C:\\ENTERS.TXT > C:\\AUTO.TXT"},
      std::chrono::seconds(90), mouse.com1_section());

  ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;
  ASSERT_TRUE(mouse.heard_ready())
      << read_file(drive_c() / "INSTALL.TXT") << read_file(drive_c() / "AUTO.TXT");
  EXPECT_THAT(read_file(drive_c() / "AUTO.TXT"),
              HasSubstr("TALVORIN resident mouse driver: serial mouse on COM1"));
  EXPECT_THAT(read_file(drive_c() / "AUTO.TXT"), HasSubstr("Lotus 1-2-3 menus loaded."));

  const probe_log log = read_probe_log(drive_c() / "KEYS.TXT");
  std::vector<std::uint16_t> keys;
  for (const logged_key& key : log.keys) keys.push_back(key.keystroke);
  EXPECT_THAT(keys, ::testing::ElementsAre(0x4D00, 0x4D00, 0x4D00, 0x352F, 0x2E43));

  // The pattern, the menu with the highlight on its first item, then on its third, the pattern
  // again.
  ASSERT_EQ(log.screens.size(), 4u);
  const std::vector<std::uint16_t> pattern = pattern_screen();
  EXPECT_EQ(read_screen(drive_c() / (log.screens[0].name + ".BIN")), pattern);
  const screen preview = preview_of_menu("LOTUS");
  expect_menu_on_pattern(read_screen(drive_c() / (log.screens[1].name + ".BIN")), preview, 0);
  expect_menu_on_pattern(read_screen(drive_c() / (log.screens[2].name + ".BIN")), preview, 2);
  EXPECT_EQ(read_screen(drive_c() / (log.screens.back().name + ".BIN")), pattern);
}

// PLAIN (menus fixed in the middle of the screen, novice mode): both buttons pop up the main
// menu; 12 items down, "Mouse moves..." pops up its submenu in the main menu's place; one down,
// "Page and line ends" makes the cursor definition "pages" (20 mickeys a key, End to the right)
// the one that motion types.
TEST_F(driver_under_dos, plain_opens_a_submenu_and_switches_the_cursor_definition) {
  serial_mouse mouse({
      {1200ms, 0, 0, true, true},
      {200ms, 0, 0, false, false},
      {1000ms, 0, 122},  // 2 swallowed, then one item for every 10
      {1000ms, 0, 0, true, false},
      {200ms, 0, 0, false, false},
      {1000ms, 0, 12},
      {1000ms, 0, 0, true, false},
      {200ms, 0, 0, false, false},
      {1000ms, 42, 0},
  });
  ASSERT_NE(mouse.port(), 0);
  write_file(drive_c() / "PLAIN.BAT", "C:\r\nMPROBE W 10\r\nB:\r\n");
  write_file(drive_c() / "ANS.TXT", "N\nN\n\n");

  const dosbox_outcome outcome =
      run_in_dosbox(drive_c(),
                    {"set PATH=Z:\\;C:\\", "mount a \"" + release().string() + "\"",
                     "mount b \"" + destination().string() + "\"",
                     "a:", "INSTALL PLAIN /1 < C:\\ANS.TXT > C:\\INSTALL.TXT",
                     // The application is C:\\PLAIN.BAT, not the outside file's stand-in.
                     "b:", "del PLAIN.COM", "command /c MOUSE PLAIN > C:\\MOUSE.TXT"},
                    std::chrono::seconds(90), mouse.com1_section());

  ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;
  ASSERT_TRUE(mouse.heard_ready())
      << read_file(drive_c() / "INSTALL.TXT") << read_file(drive_c() / "MOUSE.TXT");
  const probe_log log = read_probe_log(drive_c() / "KEYS.TXT");
  std::vector<std::uint16_t> keys;
  for (const logged_key& key : log.keys) keys.push_back(key.keystroke);
  EXPECT_THAT(keys, ::testing::ElementsAre(0x4F00, 0x4F00));

  // The pattern; the main menu, its highlight on "Mouse moves..."; the submenu, its highlight
  // on "Page and line ends"; the pattern.
  ASSERT_EQ(log.screens.size(), 6u);
  const std::vector<std::uint16_t> pattern = pattern_screen();
  const auto shown = [&](std::size_t index) {
    return read_screen(drive_c() / (log.screens[index].name + ".BIN"));
  };
  EXPECT_EQ(shown(0), pattern);
  const screen main_menu = preview_of_menu("PLAIN");
  expect_menu_on_pattern(shown(1), main_menu, 0);
  expect_menu_on_pattern(shown(2), main_menu, 12);
  const screen moving = preview_of_menu("PLAIN", "Mouse moves");
  expect_menu_on_pattern(shown(3), moving, 0);
  expect_menu_on_pattern(shown(4), moving, 1);
  EXPECT_EQ(shown(5), pattern);
}

// The driver and the probe on C:, without an installation.
class driver_alone : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(KVR_DRIVER, drive_c() / "TALVORIN.COM");
    fs::copy_file(KVR_OLD_PROCESSOR_DRIVER, drive_c() / "TALVOR86.COM");
    fs::copy_file(KVR_MOUSE_PROBE, drive_c() / "MPROBE.EXE");
    fs::copy_file(release_test::built_menu_program("LOTUS"), drive_c() / "M_LOTUS.COM");
  }
  fs::path drive_c() const { return drive_c_.path(); }
  std::string output(const std::string& name) const { return read_file(drive_c() / name); }

  temporary_folder drive_c_;
};

// Mouse-aware programs' calls, with a packet that moves 16 right and 8 down with the left button
// held, then lets it go; a second load says so and leaves the first in place.
TEST_F(driver_alone, answers_interrupt_33h_and_stays_once) {
  serial_mouse mouse({{500ms, 16, 8, true, false}, {300ms, 0, 0, false, false}});
  ASSERT_NE(mouse.port(), 0);
  std::vector<std::string> commands = {"TALVORIN /m:4096 > LOAD.TXT", "MPROBE S > S.TXT",
                                       "TALVORIN /2 > TWICE.TXT"};
  for (const std::string& command : errorlevel_commands("C:\\LEVEL.TXT"))
    commands.push_back(command);
  commands.push_back("M_LOTUS > MENUS.TXT");

  const dosbox_outcome outcome =
      run_in_dosbox(drive_c(), commands, std::chrono::seconds(60), mouse.com1_section());

  ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;
  EXPECT_THAT(output("LOAD.TXT"),
              HasSubstr("TALVORIN resident mouse driver: serial mouse on COM1 (3F8h, IRQ 4), "
                        "4096 bytes of menu space"));
  EXPECT_EQ(output("S.TXT"),
            "reset FFFF 0002 0000 0000\r\n"
            // 16 mickeys at 8 per 8 pixels across, 8 at 16 per 8 down.
            "position 0003 0000 0150 0068\r\n"
            "motion 000B 0000 0010 0008\r\n"
            "press 0000 0001 0150 0068\r\n"
            "release 0000 0001 0150 0068\r\n"
            "press 0000 0000 0150 0068\r\n"
            "set 0004 0000 0064 0028\r\n"
            "position 0003 0000 0064 0028\r\n"
            "xrange 0007 0000 012C 00C8\r\n"
            "yrange 0008 0000 0032 003C\r\n"
            "position 0003 0000 00C8 0032\r\n"
            "ratio 000F 0000 0010 0020\r\n"
            "motion 000B 0000 0000 0000\r\n"
            "press 0000 0000 0150 0068\r\n"
            "release 0000 0000 0000 0000\r\n"
            "show 0001 1111 2222 3333\r\n"
            "shown 7700\r\n"
            "hide 0002 1111 2222 3333\r\n"
            "hidden 0000\r\n"
            "unknown 0077 1111 2222 3333\r\n"
            "softreset FFFF 0002 0000 0000\r\n"
            "position 0003 0000 0140 0064\r\n");
  EXPECT_EQ(output("TWICE.TXT"),
            "TALVORIN: a mouse driver with menus is already resident; it stays as it is.\r\n");
  EXPECT_EQ(read_errorlevel(drive_c() / "LEVEL.TXT"), 1);
  // The first one's 4096 bytes of menu space, which a menu program still finds.
  EXPECT_THAT(output("MENUS.TXT"), HasSubstr("4096 bytes of menu space available"));
}

TEST_F(driver_alone, refuses_what_it_cannot_do_and_stays_out_of_memory) {
  std::vector<std::string> commands = {"TALVOR86 /1 /m:4096 > OLD.TXT"};
  for (const std::string& command : errorlevel_commands("C:\\OLD.LVL")) commands.push_back(command);
  commands.push_back("TALVORIN /1 /x > SWITCH.TXT");
  for (const std::string& command : errorlevel_commands("C:\\SWITCH.LVL"))
    commands.push_back(command);
  commands.push_back("TALVORIN /m:65000 > LARGE.TXT");
  for (const std::string& command : errorlevel_commands("C:\\LARGE.LVL"))
    commands.push_back(command);
  commands.push_back("TALVORIN /? > HELP.TXT");
  // Nothing of the driver stayed: the menu program finds none.
  commands.push_back("M_LOTUS > MENUS.TXT");

  const dosbox_outcome outcome = run_in_dosbox(drive_c(), commands);

  ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;
  EXPECT_EQ(output("OLD.TXT"), "This program needs an 80386 or a later processor.\r\n");
  EXPECT_EQ(read_errorlevel(drive_c() / "OLD.LVL"), 1);
  EXPECT_THAT(output("SWITCH.TXT"),
              ::testing::StartsWith("TALVORIN: Unknown switch: /x\r\nUsage:"));
  EXPECT_EQ(read_errorlevel(drive_c() / "SWITCH.LVL"), 1);
  EXPECT_THAT(output("LARGE.TXT"), HasSubstr("TALVORIN: /m: takes from 64 to "));
  EXPECT_EQ(read_errorlevel(drive_c() / "LARGE.LVL"), 1);
  EXPECT_THAT(output("HELP.TXT"), HasSubstr("TALVORIN /1    - Force Assignment to COM1\r\n"));
  EXPECT_THAT(output("MENUS.TXT"), HasSubstr("Unable to locate resident mouse driver."));
}

// In CGA's graphics mode 4 no menu pops up, and motion and buttons still type their keys: the
// left button types LOTUS's Enter.
TEST_F(driver_alone, types_keys_in_a_graphics_mode_without_menus) {
  serial_mouse mouse({
      {1000ms, 40, 0},
      {600ms, 0, 0, true, true},
      {200ms, 0, 0, false, false},
      {600ms, 0, 0, true, false},
      {200ms, 0, 0, false, false},
  });
  ASSERT_NE(mouse.port(), 0);

  const dosbox_outcome outcome = run_in_dosbox(
      drive_c(), {"TALVORIN /1 /m:4963 > LOAD.TXT", "M_LOTUS > MENUS.TXT", "MPROBE W 5 G"},
      std::chrono::seconds(60), mouse.com1_section());

  ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;
  ASSERT_TRUE(mouse.heard_ready()) << output("LOAD.TXT") << output("MENUS.TXT");
  std::vector<std::uint16_t> keys;
  for (const logged_key& key : read_probe_log(drive_c() / "KEYS.TXT").keys) {
    keys.push_back(key.keystroke);
  }
  EXPECT_THAT(keys, ::testing::ElementsAre(0x4D00, 0x4D00, 0x4D00, 0x1C0D));
}

// With /B the mouse comes from the interrupt 33h driver loaded before (here a stand-in for
// DOSBox's that plays a script: 40 mickeys across, then a click of the left button), while the
// menu program still finds the driver behind COM1's vector.
TEST_F(driver_alone, takes_the_mouse_from_the_driver_loaded_before_with_b) {
  fs::copy_file(KVR_EARLIER_MOUSE_DRIVER, drive_c() / "EARLIER.COM");

  const dosbox_outcome outcome = run_in_dosbox(
      drive_c(),
      {"EARLIER", "TALVORIN /1 /B /m:4963 > LOAD.TXT", "M_LOTUS > MENUS.TXT", "MPROBE W 4"});

  ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;
  EXPECT_THAT(output("LOAD.TXT"), HasSubstr("the mouse of the driver loaded before"));
  EXPECT_THAT(output("MENUS.TXT"), HasSubstr("Lotus 1-2-3 menus loaded."));
  std::vector<std::uint16_t> keys;
  for (const logged_key& key : read_probe_log(drive_c() / "KEYS.TXT").keys) {
    keys.push_back(key.keystroke);
  }
  EXPECT_THAT(keys, ::testing::ElementsAre(0x4D00, 0x4D00, 0x4D00, 0x1C0D));
}

// A symbol's address in the linked driver: its offset in the driver's segment.
std::uint32_t driver_symbol(const std::string& name) {
  const release_test::command_run listed = release_test::run_command(
      release_test::shell_quoted(KVR_NM) + " " + release_test::shell_quoted(KVR_DRIVER_ELF));
  std::istringstream lines(listed.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string address, kind, symbol;
    if (words >> address >> kind >> symbol && symbol == name) {
      return static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
    }
  }
  ADD_FAILURE() << "no symbol " << name << " in " << KVR_DRIVER_ELF;
  return 0;
}

// The deepest paths through the core: a button that reaches itself (it types its key
// driver_core::max_depth times and ends), then LOTUS's menus popped up, a submenu chosen and
// closed. The resident stack, filled with a pattern when the driver installed, keeps room to
// spare.
TEST_F(driver_alone, the_resident_stack_keeps_room_through_the_deepest_paths) {
  write_file(drive_c() / "M_DEEP.KVR", "b: button(keys('a') button(b)) mouse(left(b))\n");
  const release_test::command_run compiled =
      release_test::run_command("cd " + release_test::shell_quoted(drive_c().string()) + " && " +
                                release_test::shell_quoted(KVR_PROGRAM) + " M_DEEP");
  ASSERT_EQ(compiled.status, 0) << compiled.output;
  serial_mouse mouse({
      {500ms, 0, 0, true, false},
      {200ms, 0, 0, false, false},
      {3300ms, 0, 0, true, true},
      {200ms, 0, 0, false, false},
      {1000ms, 0, 0, true, false},
      {200ms, 0, 0, false, false},
      {1000ms, 0, 0, false, true},
      {200ms, 0, 0, false, false},
  });
  ASSERT_NE(mouse.port(), 0);

  const dosbox_outcome outcome =
      run_in_dosbox(drive_c(),
                    {"TALVORIN /m:5000 > LOAD.TXT", "M_DEEP > DEEP.TXT", "MPROBE W 3",
                     "copy KEYS.TXT DEEP.KEY", "M_LOTUS > MENUS.TXT", "MPROBE W 4", "MPROBE D"},
                    std::chrono::seconds(60), mouse.com1_section());

  ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;
  std::vector<std::uint16_t> keys;
  for (const logged_key& key : read_probe_log(drive_c() / "DEEP.KEY").keys) {
    keys.push_back(key.keystroke);
  }
  EXPECT_EQ(keys, std::vector<std::uint16_t>(8, 0x1E61)) << output("DEEP.TXT");
  // The menu popped up and the submenu after it.
  EXPECT_GE(read_probe_log(drive_c() / "KEYS.TXT").screens.size(), 3u);

  const std::string memory = output("DRIVER.BIN");
  const std::uint32_t bottom = driver_symbol("talvorin_stack_bottom");
  const std::uint32_t size_at = driver_symbol("talvorin_stack_size");
  ASSERT_LE(size_at + 2, memory.size());
  const std::uint32_t size = static_cast<std::uint8_t>(memory[size_at]) |
                             static_cast<std::uint8_t>(memory[size_at + 1]) << 8;
  ASSERT_LE(bottom + size, memory.size());
  std::uint32_t untouched = 0;
  while (untouched < size && static_cast<std::uint8_t>(memory[bottom + untouched]) == 0xA5) {
    ++untouched;
  }
  std::cout << "resident stack: " << size - untouched << " of " << size << " bytes used\n";
  EXPECT_GE(untouched, 256u);
}

}  // namespace
}  // namespace kvr::driver_test
