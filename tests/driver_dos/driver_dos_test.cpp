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

// The first menu of a built menu program, as `kvr --preview` places and draws it.
screen preview_of_first_menu(std::string_view alias) {
  const std::string program = read_file(release_test::built_menu_program(alias));
  const image_model::read_result read =
      read_menu_program({reinterpret_cast<const std::uint8_t*>(program.data()), program.size()});
  EXPECT_TRUE(read.image.has_value());
  const image_model::menu_block& menu = read.image->menus.front();
  return draw_menu(
      menu_box_from_image(menu.lines, menu.column, menu.row, read.image->options[0x0C / 2]));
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
  write_file(drive_c() / "LOTUS.BAT", "C:\\MPROBE W 9\r\n");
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

  // The pattern, the menu, the menu with the highlight two items down, the pattern again.
  ASSERT_GE(log.screens.size(), 4u);
  const std::vector<std::uint16_t> pattern = pattern_screen();
  EXPECT_EQ(read_screen(drive_c() / (log.screens[0].name + ".BIN")), pattern);
  const std::vector<std::uint16_t> menu = read_screen(drive_c() / (log.screens[1].name + ".BIN"));
  const screen preview = preview_of_first_menu("LOTUS");
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const screen_cell& expected = preview.at(column, row);
      const std::uint16_t cell = menu[row * 80 + column];
      if (expected.look == cell_look::outside) {
        ASSERT_EQ(cell, pattern_cell(column, row)) << column << ", " << row << "\n"
                                                   << describe(menu);
      } else {
        ASSERT_EQ(cell & 0xFF, expected.byte) << column << ", " << row << "\n" << describe(menu);
      }
    }
  }
  EXPECT_EQ(read_screen(drive_c() / (log.screens.back().name + ".BIN")), pattern);
}

}  // namespace
}  // namespace kvr::driver_test
