// Whole runs of the installer on the simulated PC: command line, keys, a mouse on a serial port,
// the release and destination disks and an injected fault, against the screen the run leaves
// (a transcript under transcripts/), the destination disk afterwards and the exit code.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "installer/installation_flow.h"
#include "installer/uart_ports.h"
#include "tests/installer/release_fixture.h"
#include "tests/support/files.h"
#include "tests/support/machine_simulated.h"
#include "tests/support/platform_simulated.h"

namespace install {
namespace {

files with(files disk, const files& more) {
  for (const auto& [name, contents] : more) disk[name] = contents;
  return disk;
}

files copies(std::initializer_list<const char*> names) {
  files disk;
  for (const char* name : names) disk[name] = release_disk.at(name);
  return disk;
}

std::string mouse_bat(const std::string& driver_line) {
  return "TALVORIN " + driver_line + "\r\nM_%1\r\n%1 %2\x1A";
}

std::string autoexec(const std::string& last_line) {
  return "DATE\r\nTIME\r\n" + last_line + "\x1A";
}

const std::string users_autoexec = "PATH C:\\DOS\r\nPROMPT $P$G\r\n";

files lotus_installed(const std::string& driver_line) {
  return with(copies({"M_LOTUS.COM", "TALVORIN.COM"}),
              {{"AUTOEXEC.BAT", autoexec("MOUSE LOTUS")}, {"MOUSE.BAT", mouse_bat(driver_line)}});
}

// Keys of the script, in order. Most are typed when the program waits for them; keys for the
// port question come while the search runs; keys typed ahead wait at once.
struct typed {
  int after_polls;  // -1: when asked
  std::string keys;
};
typed asked(std::string keys) { return {-1, std::move(keys)}; }
typed after_passes(int passes, std::string keys) { return {passes, std::move(keys)}; }
typed typed_ahead(std::string keys) { return {0, std::move(keys)}; }

// The answers to the two graphics questions and the continue key, when nothing else is asked.
const std::vector<typed> no_graphics_and_go{asked("\r"), asked("\r"), asked("x")};

void two_silent_ports(simulated_machine& machine) {
  machine.attach_uart(0x3F8, 4);
  machine.attach_uart(0x2F8, 3);
}

struct scenario {
  const char* name = "";  // also the transcript's file name
  std::vector<std::string> words = {};
  std::vector<typed> keys = {};
  bool keyboard_ends = false;
  std::function<void(simulated_machine&)> serial_cards = two_silent_ports;
  char drive = 'B';  // the destination drive that is looked at
  files before = {};
  std::function<void(simulated_platform&)> arrange = {};
  int exit_code = 0;
  files after = {};
};

void PrintTo(const scenario& row, std::ostream* out) { *out << row.name; }

class installation_scenarios : public ::testing::TestWithParam<scenario> {};

TEST_P(installation_scenarios, leave_the_screen_the_disk_and_the_exit_code) {
  const scenario& row = GetParam();
  simulated_platform system;
  system.drive('A').files = release_disk;
  system.drive(row.drive).files = row.before;
  for (const typed& entry : row.keys) {
    if (entry.after_polls < 0) {
      system.type_when_asked(entry.keys);
    } else {
      system.type_after_polls(entry.after_polls, entry.keys);
    }
  }
  if (row.keyboard_ends) system.end_input();
  if (row.arrange) row.arrange(system);
  simulated_machine machine;
  row.serial_cards(machine);
  uart_ports ports(machine);
  const files release_before = system.drive('A').files;

  const int exit_code = run_installation(system, ports, row.words);

  EXPECT_EQ(exit_code, row.exit_code);
  EXPECT_EQ(system.drive(row.drive).files, row.after);
  EXPECT_EQ(system.drive('A').files, release_before);
  EXPECT_EQ(system.keys_left(), "");
  EXPECT_EQ(system.unscripted_reads(), 0);
  EXPECT_EQ(machine.interrupt_mask(), 0xBC);
  EXPECT_EQ(machine.read_vector(0x0B), machine.read_vector(0x0A));
  EXPECT_EQ(machine.read_vector(0x0C), machine.read_vector(0x0A));
  const std::string transcript = std::string(INSTALL_TRANSCRIPTS) + "/" + row.name + ".txt";
  // Setting INSTALL_WRITE_TRANSCRIPTS writes what the run showed, to be read and checked by hand.
  if (std::getenv("INSTALL_WRITE_TRANSCRIPTS")) {
    std::ofstream(transcript, std::ios::binary) << system.screen();
    GTEST_SKIP() << "wrote " << transcript;
  }
  EXPECT_EQ(system.screen(), test_support::read_file(transcript)) << transcript;
}

INSTANTIATE_TEST_SUITE_P(
    table, installation_scenarios,
    ::testing::Values(
        // Batch mode: B:, COM1, no AUTOEXEC question.
        scenario{.name = "lotus_alone",
                 .words = {"LOTUS"},
                 .keys = no_graphics_and_go,
                 .after = lotus_installed("/1 /m:1200")},
        // With the keyboard at its end every question takes its default.
        scenario{.name = "lotus_unattended",
                 .words = {"LOTUS"},
                 .keyboard_ends = true,
                 .before = {{"AUTOEXEC.BAT", users_autoexec}},
                 .after = with(lotus_installed("/1 /m:1200"), {{"AUTOEXEC.OLD", users_autoexec}})},
        // /M keeps the user's AUTOEXEC.BAT untouched; MOUSE.BAT is written all the same.
        scenario{.name = "lotus_on_c_com2_without_autoexec",
                 .words = {"LOTUS", "C:", "/2", "/M"},
                 .keys = no_graphics_and_go,
                 .drive = 'C',
                 .before = {{"AUTOEXEC.BAT", users_autoexec}},
                 .after = with(copies({"M_LOTUS.COM", "TALVORIN.COM"}),
                               {{"AUTOEXEC.BAT", users_autoexec},
                                {"MOUSE.BAT", mouse_bat("/2 /m:1200")}})},
        // The option in the answer counts as a word given: no AUTOEXEC question. Nobody moves
        // the mouse; the port is typed during the third pass of the search.
        scenario{.name = "dialogue_lotus_slash_m",
                 .keys = {asked("LOTUS/M\r"), asked("\r"), after_passes(2, "com2\r"), asked("n\r"),
                          asked("\r"), asked("x")},
                 .after = with(copies({"M_LOTUS.COM", "TALVORIN.COM"}),
                               {{"MOUSE.BAT", mouse_bat("/2 /m:1200")}})},
        // The mouse is found on COM1; /D typed at the IBM question moves it to COMD.
        scenario{.name = "dialogue_fw_slash_d_at_graphics_question",
                 .keys = {asked("fw\r"), asked("\r"), asked("\r"), asked("/d\r"), asked("y\r"),
                          asked("x")},
                 .serial_cards =
                     [](simulated_machine& machine) {
                       two_silent_ports(machine);
                       machine.move_mouse(0x3F8, 1, 30);
                     },
                 .after = with(copies({"M_FW.COM", "TALVORIN.COM", "V_KVRHGC.BIN"}),
                               {{"AUTOEXEC.BAT", autoexec("MOUSE FW")},
                                {"MOUSE.BAT", mouse_bat("/D /m:2100 V_KVRHGC.BIN /v:0")}})},
        scenario{.name = "lotus_com1_com2_clash_then_detection",
                 .words = {"LOTUS", "/1", "/2"},
                 .keys = no_graphics_and_go,
                 .serial_cards =
                     [](simulated_machine& machine) {
                       two_silent_ports(machine);
                       machine.move_mouse(0x2F8, 1, 40);
                     },
                 .after = lotus_installed("/2 /m:1200")},
        scenario{
            .name = "microsoft_without_mouse_bat",
            .words = {"MICROSOFT"},
            .keys = no_graphics_and_go,
            .after = with(copies({"DOZEZOR.COM"}), {{"AUTOEXEC.BAT", autoexec("DOZEZOR /1")}})},
        // 2048 + 2048 (M_LOTUS.COM) + 2048 (TALVORIN.COM) + 1024 (V_KVRIBM.BIN) = 7168.
        scenario{
            .name = "free_space_equal_to_the_need",
            .words = {"LOTUS"},
            .keys = {asked("y\r"), asked("x")},
            .arrange =
                [](simulated_platform& system) {
                  system.drive('B').free_figures = disk_free_figures{1, 14, 512};
                },
            .after = with(lotus_installed("/1 /m:3300 V_KVRIBM.BIN"), copies({"V_KVRIBM.BIN"}))},
        scenario{.name = "too_little_free_space",
                 .words = {"LOTUS"},
                 .keys = {asked("y\r"), asked("x")},
                 .before = {{"AUTOEXEC.BAT", users_autoexec}},
                 .arrange =
                     [](simulated_platform& system) {
                       system.drive('B').free_figures = disk_free_figures{1, 7167, 1};
                     },
                 .exit_code = 1,
                 .after = {{"AUTOEXEC.BAT", users_autoexec}}},
        scenario{
            .name = "missing_release_file",
            .words = {"LOTUS"},
            .keys = no_graphics_and_go,
            .arrange =
                [](simulated_platform& system) { system.drive('A').files.erase("TALVORIN.COM"); },
            .exit_code = 1},
        scenario{.name = "invalid_destination_drive",
                 .words = {"LOTUS", "Q:"},
                 .keys = no_graphics_and_go,
                 .exit_code = 1},
        // Keys typed ahead of the continue prompt are taken away first.
        scenario{.name = "ctrl_c_at_the_continue_key",
                 .words = {"LOTUS"},
                 .keys = {asked("\r"), asked("\r"), typed_ahead("zz"), asked("\x03")},
                 .before = {{"AUTOEXEC.BAT", users_autoexec}},
                 .after = {{"AUTOEXEC.BAT", users_autoexec}}},
        scenario{.name = "autoexec_clash_aborted",
                 .words = {"LOTUS"},
                 .keys = {asked("\r"), asked("\r"), asked("x"), asked("3\r")},
                 .before = {{"AUTOEXEC.BAT", users_autoexec}, {"AUTOEXEC.OLD", "stale"}},
                 .exit_code = 1,
                 .after = {{"AUTOEXEC.BAT", users_autoexec}, {"AUTOEXEC.OLD", "stale"}}},
        scenario{.name = "pe_fails_copying_the_driver",
                 .words = {"PE"},
                 .keys = no_graphics_and_go,
                 .before = {{"PE.PRO", "my profile"},
                            {"PE.HLP", "my help"},
                            {"AUTOEXEC.BAT", users_autoexec}},
                 .arrange =
                     [](simulated_platform& system) {
                       // The driver's, the second file written.
                       system.fail(operation::write, 1, "B:INST0002.NEW");
                     },
                 .exit_code = 1,
                 .after = {{"PE.PRO", "my profile"},
                           {"PE.HLP", "my help"},
                           {"AUTOEXEC.BAT", users_autoexec}}},
        // PE.PRO is there and OLDPE.PRO is free, yet the back-up fails: copying would lose the
        // user's profile, so the run stops and puts back what it did.
        scenario{
            .name = "pe_profile_cannot_be_backed_up",
            .words = {"PE"},
            .keys = no_graphics_and_go,
            .before = {{"PE.PRO", "my profile"},
                       {"PE.HLP", "my help"},
                       {"AUTOEXEC.BAT", users_autoexec}},
            .arrange =
                [](simulated_platform& system) { system.fail(operation::rename, 1, "B:PE.PRO"); },
            .exit_code = 1,
            .after = {{"PE.PRO", "my profile"},
                      {"PE.HLP", "my help"},
                      {"AUTOEXEC.BAT", users_autoexec}}},
        // OLDPE.PRO holds an earlier back-up: it stays, and the user's PE.PRO is backed up under
        // a free name beside it.
        scenario{.name = "pe_profile_backed_up_beside_an_earlier_back_up",
                 .words = {"PE"},
                 .keys = no_graphics_and_go,
                 .before = {{"PE.PRO", "my profile"},
                            {"OLDPE.PRO", "an earlier back-up"},
                            {"OLDPE1.PRO", "taken as well"},
                            {"PE.HLP", "my help"}},
                 .after = with(copies({"M_PE.COM", "TALVORIN.COM", "PE.PRO", "PE.HLP"}),
                               {{"OLDPE.PRO", "an earlier back-up"},
                                {"OLDPE1.PRO", "taken as well"},
                                {"OLDPE2.PRO", "my profile"},
                                {"OLDPE.HLP", "my help"},
                                {"AUTOEXEC.BAT", autoexec("MOUSE PE")},
                                {"MOUSE.BAT", mouse_bat("/1 /m:1200")}})},
        // The earlier installation's files are put back as they were.
        scenario{.name = "ws_fails_over_a_lotus_installation",
                 .words = {"WS"},
                 .keys = no_graphics_and_go,
                 .before = lotus_installed("/1 /m:1200"),
                 .arrange =
                     [](simulated_platform& system) {
                       system.fail(operation::write, 1, "B:INST0001.NEW");  // M_WS.COM
                     },
                 .exit_code = 1,
                 .after = lotus_installed("/1 /m:1200")},
        scenario{.name = "mouse_bat_cannot_be_created",
                 .words = {"LOTUS"},
                 .keys = no_graphics_and_go,
                 .before = {{"AUTOEXEC.BAT", users_autoexec}, {"MOUSE.BAT", "an older one"}},
                 .arrange =
                     [](simulated_platform& system) {
                       system.fail(operation::create, 1, "B:INST0004.NEW");  // MOUSE.BAT
                     },
                 .exit_code = 1,
                 .after = {{"AUTOEXEC.BAT", users_autoexec}, {"MOUSE.BAT", "an older one"}}},
        // The disk had no AUTOEXEC.BAT: the new one goes, the stale back-up stays a back-up. The
        // fourth file written is MOUSE.BAT.
        scenario{.name = "stale_autoexec_old_stays_after_a_failure",
                 .words = {"LOTUS"},
                 .keys = no_graphics_and_go,
                 .before = {{"AUTOEXEC.OLD", "stale"}},
                 .arrange =
                     [](simulated_platform& system) {
                       system.fail(operation::close, 1, "B:INST0004.NEW");
                     },
                 .exit_code = 1,
                 .after = {{"AUTOEXEC.OLD", "stale"}}},
        // The menu program cannot be read for its words: the recovery puts the disk back.
        scenario{
            .name = "menu_program_vanishes_after_its_copy",
            .words = {"LOTUS"},
            .keys = no_graphics_and_go,
            .before = {{"AUTOEXEC.BAT", users_autoexec}},
            .arrange =
                [](simulated_platform& system) { system.fail(operation::open, 2, "M_LOTUS.COM"); },
            .exit_code = 1,
            .after = {{"AUTOEXEC.BAT", users_autoexec}}},
        // A menu program too short for its header is a bad release file: the recovery runs.
        scenario{.name = "menu_program_too_short",
                 .words = {"LOTUS"},
                 .keys = no_graphics_and_go,
                 .before = {{"AUTOEXEC.BAT", users_autoexec}},
                 .arrange =
                     [](simulated_platform& system) {
                       system.drive('A').files["M_LOTUS.COM"] = release_file("M_LOTUS.COM", 1100);
                     },
                 .exit_code = 1,
                 .after = {{"AUTOEXEC.BAT", users_autoexec}}},
        scenario{
            .name = "keyboard_ends_before_an_application", .keyboard_ends = true, .exit_code = 1}),
    [](const ::testing::TestParamInfo<scenario>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace install
