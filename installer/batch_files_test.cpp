/*
 * Checks the writing of AUTOEXEC.BAT and MOUSE.BAT and the step before it that saves the user's
 * own AUTOEXEC.BAT. Each test builds an installation_state with installed(), opens a
 * destination_changes on drive B: and compares the resulting files and screen text exactly. The
 * byte tables run on the simulated and the host platform, while the failure tests use the
 * simulated one, where a chosen operation can be made to fail. Failures must leave the user's
 * files as they were or still restorable by undo().
 */
#include "installer/batch_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "installer/command_line.h"
#include "tests/support/printed_param_name.h"
#include "tests/support/test_disks.h"

namespace install {
namespace {

using files = std::map<std::string, std::string>;

using test_support::platform_kind;
using test_support::test_disks;

// The state after the questions and the copies, with the menu program's words 1200 and 150.
installation_state installed(const char* application, int port,
                             std::optional<graphics_driver_record> graphics) {
  // This platform only takes the messages of accept_application, so nothing from the setup shows
  // up in the screen text that a test compares. The name must be a known one, or state.application
  // stays unset and the later use of its alias has nothing to read.
  simulated_platform quiet;
  installation_state state;
  accept_application(quiet, state, application);
  state.destination = "B:";
  state.port = port;
  state.graphics = graphics;
  state.menu = {.bytes = 1200, .cells = 150};
  return state;
}

// One row gives the choices made and the exact bytes of both files, with CR LF line ends and the
// closing 0x1A. The menu sizes are not in the row because installed() fixes them.
struct batch_case {
  const char* application;
  int port;
  std::optional<graphics_driver_record> graphics;
  const char* autoexec;
  const char* mouse;  // null: the entry has no MOUSE.BAT
};

// GoogleTest finds this through the namespace of the type when it prints a parameter. The graphics
// driver is left out, so the two FW rows on port 1 print alike.
void PrintTo(const batch_case& row, std::ostream* out) {
  *out << row.application << " port " << row.port;
}

class batch_files : public ::testing::TestWithParam<batch_case> {};

TEST_P(batch_files, are_written_byte_for_byte_on_both_platforms) {
  const batch_case& row = GetParam();
  const installation_state state = installed(row.application, row.port, row.graphics);
  // Checks the row against the application's entry first: MOUSE.BAT belongs to the entries with a
  // command alias, and MICROSOFT has none.
  ASSERT_EQ(state.application->command_alias.empty(), row.mouse == nullptr);

  for (const platform_kind kind : {platform_kind::simulated, platform_kind::host}) {
    SCOPED_TRACE(kind == platform_kind::simulated ? "simulated" : "host");
    test_disks disks(kind);
    destination_changes changes(disks.system(), "B:");
    ASSERT_TRUE(write_autoexec(changes, state));
    EXPECT_EQ(disks.contents('B', "AUTOEXEC.BAT"), row.autoexec);
    // The expected screen grows in the order of the calls, so the final comparison also shows that
    // no other text was printed between or after the two files.
    std::string screen = "Creating AUTOEXEC.BAT on drive B: . .  Completed\n";
    if (row.mouse) {
      ASSERT_TRUE(write_mouse_bat(changes, state));
      EXPECT_EQ(disks.contents('B', "MOUSE.BAT"), row.mouse);
      screen += "Creating MOUSE.BAT on drive B: . .  Completed\n";
    }
    EXPECT_EQ(disks.screen(), screen);
  }
}

// The number after /m: starts from the 1200 bytes of the menu program and grows with its 150 cells
// when a graphics driver is loaded. The Hercules rows give 2100, which is 1200 + 150 * 6, and the
// IBM row gives 3300, which is 1200 + 150 * 14. Port 3 is written as /D instead of a digit.
// FRAMEWORK and FW both lead to MOUSE FW.
INSTANTIATE_TEST_SUITE_P(
    table, batch_files,
    ::testing::Values(
        // 24 bytes.
        batch_case{"LOTUS", 1, std::nullopt, "DATE\r\nTIME\r\nMOUSE LOTUS\x1A",
                   "TALVORIN /1 /m:1200\r\nM_%1\r\n%1 %2\x1A"},
        batch_case{"MICROSOFT", 3, std::nullopt, "DATE\r\nTIME\r\nDOZEZOR /D\x1A", nullptr},
        batch_case{"SYMPHONY", 2, std::nullopt, "DATE\r\nTIME\r\nMOUSE ACCESS\x1A",
                   "TALVORIN /2 /m:1200\r\nM_%1\r\n%1 %2\x1A"},
        batch_case{"FW", 1, hercules_graphics, "DATE\r\nTIME\r\nMOUSE FW\x1A",
                   "TALVORIN /1 /m:2100 V_KVRHGC.BIN /v:0\r\nM_%1\r\n%1 %2\x1A"},
        batch_case{"FRAMEWORK", 3, ibm_graphics, "DATE\r\nTIME\r\nMOUSE FW\x1A",
                   "TALVORIN /D /m:3300 V_KVRIBM.BIN\r\nM_%1\r\n%1 %2\x1A"},
        batch_case{"FW", 1, std::nullopt, "DATE\r\nTIME\r\nMOUSE FW\x1A",
                   "TALVORIN /1 /m:1200\r\nM_%1\r\n%1 %2\x1A"},
        // The Framework switch belongs to the Framework entries only.
        batch_case{"LOTUS", 2, hercules_graphics, "DATE\r\nTIME\r\nMOUSE LOTUS\x1A",
                   "TALVORIN /2 /m:2100 V_KVRHGC.BIN\r\nM_%1\r\n%1 %2\x1A"}),
    test_support::printed_param_name());

// Whatever fails, the user's AUTOEXEC.BAT is as it was and no temporary file is left.
TEST(write_autoexec, fails_when_the_file_cannot_be_created_written_closed_or_put_in_place) {
  // The rows follow the steps of stage() and place(). INST0001.NEW is the first temporary name a
  // fresh destination_changes hands out, and INST0000.JN1 is where the simulated platform keeps
  // its record. The rows "create" and "recording the change" fail before there is a file to write,
  // so their screens lack the two progress marks; the other four fail later and show them.
  const installation_state state = installed("LOTUS", 1, std::nullopt);
  const struct {
    const char* what;
    std::function<void(simulated_platform&)> arrange;
    const char* screen;
  } cases[] = {
      {"create", [](simulated_platform& s) { s.fail(operation::create, 1, "B:INST0001.NEW"); },
       "Creating AUTOEXEC.BAT on drive B: \nUnable to create AUTOEXEC.BAT on drive B:\n"},
      {"close", [](simulated_platform& s) { s.fail(operation::close, 1, "B:INST0001.NEW"); },
       "Creating AUTOEXEC.BAT on drive B: . . \nUnable to create AUTOEXEC.BAT on drive B:\n"},
      {"disk full",
       [](simulated_platform& s) { s.fail(operation::short_write, 1, "B:INST0001.NEW"); },
       "Creating AUTOEXEC.BAT on drive B: . . \nUnable to create AUTOEXEC.BAT on drive B:\n"},
      {"moving the old one aside",
       [](simulated_platform& s) { s.fail(operation::rename, 1, "B:AUTOEXEC.BAT"); },
       "Creating AUTOEXEC.BAT on drive B: . . \nUnable to create AUTOEXEC.BAT on drive B:\n"},
      {"renaming the new one",
       [](simulated_platform& s) { s.fail(operation::rename, 1, "B:INST0001.NEW"); },
       "Creating AUTOEXEC.BAT on drive B: . . \nUnable to create AUTOEXEC.BAT on drive B:\n"},
      {"recording the change",
       [](simulated_platform& s) { s.fail(operation::create, 1, "B:INST0000.JN1"); },
       "Creating AUTOEXEC.BAT on drive B: \nUnable to create AUTOEXEC.BAT on drive B:\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    simulated_platform system;
    system.add_drive('B').files["AUTOEXEC.BAT"] = "mine";
    row.arrange(system);
    destination_changes changes(system, "B:");

    EXPECT_FALSE(write_autoexec(changes, state));

    EXPECT_EQ(system.screen(), row.screen);
    // The whole drive is compared, so a leftover INST file or record fails the test as surely as a
    // changed AUTOEXEC.BAT.
    EXPECT_EQ(system.drive('B').files, (files{{"AUTOEXEC.BAT", "mine"}}));
  }
}

// The first two fields are the contents before the call and the two _after fields those
// afterwards, where null means that the file is absent. goes_on is the expected return value;
// backup alone cannot tell an abort from a chosen deletion, since both give none.
struct clash_case {
  const char* autoexec_bat;  // null: not on the destination
  const char* autoexec_old;
  const char* typed;  // null: no question
  bool goes_on;
  autoexec_backup backup;
  const char* bat_after;
  const char* old_after;
  std::string messages;
};

void PrintTo(const clash_case& row, std::ostream* out) {
  *out << (row.autoexec_bat ? "BAT " : "") << (row.autoexec_old ? "OLD " : "")
       << (row.typed ? row.typed : "");
}

constexpr const char* clash_question =
    "\nBoth AUTOEXEC.BAT and AUTOEXEC.OLD exist on the destination disk.\n"
    "Do you want to:\n"
    "   1 - delete the AUTOEXEC.BAT file,\n"
    "   2 - delete the AUTOEXEC.OLD file, or\n"
    "   3 - abort the installation (default)\n";

class prepare_autoexec_cases : public ::testing::TestWithParam<clash_case> {};

TEST_P(prepare_autoexec_cases, keep_the_old_file_or_ask) {
  const clash_case& row = GetParam();
  simulated_platform system;
  simulated_drive& b = system.add_drive('B');
  if (row.autoexec_bat) b.files["AUTOEXEC.BAT"] = row.autoexec_bat;
  if (row.autoexec_old) b.files["AUTOEXEC.OLD"] = row.autoexec_old;
  // Null types nothing, while an empty string types a lone Enter, which takes the default and
  // aborts. The two must stay apart for the checks on unscripted reads and waiting keys to mean
  // anything.
  if (row.typed) system.type(std::string(row.typed) + "\r");
  installation_state state = installed("LOTUS", 1, std::nullopt);
  destination_changes changes(system, "B:");

  EXPECT_EQ(prepare_autoexec(changes, state), row.goes_on);

  EXPECT_EQ(state.autoexec, row.backup);
  EXPECT_EQ(system.file("B:AUTOEXEC.BAT"),
            row.bat_after ? std::optional<std::string>(row.bat_after) : std::nullopt);
  EXPECT_EQ(system.file("B:AUTOEXEC.OLD"),
            row.old_after ? std::optional<std::string>(row.old_after) : std::nullopt);
  EXPECT_EQ(system.messages(), row.messages);
  EXPECT_EQ(system.unscripted_reads(), 0) << "asked without a reason";
  EXPECT_FALSE(system.key_waiting()) << "a question was not asked";
  // The prompt goes straight to the screen and is no part of messages(), so it is looked for here
  // together with the echoed answer.
  if (row.typed) {
    EXPECT_THAT(system.screen(),
                ::testing::HasSubstr("Enter a 1, 2, or 3: " + std::string(row.typed) + "\n"));
  }
}

// A std::string, because the rows append to the question with + and two character pointers cannot
// be added.
const std::string clash = clash_question;

// With no AUTOEXEC.BAT there is nothing to save, and a lone AUTOEXEC.OLD stays untouched. The
// question comes only when both exist. Answer 1 gives up "mine" and keeps "stale"; answer 2 gives
// up "stale" and "mine" takes its name. "1abc" counts as 1.
INSTANTIATE_TEST_SUITE_P(
    table, prepare_autoexec_cases,
    ::testing::Values(clash_case{nullptr, nullptr, nullptr, true, autoexec_backup::none_existed,
                                 nullptr, nullptr, ""},
                      clash_case{nullptr, "stale", nullptr, true, autoexec_backup::none_existed,
                                 nullptr, "stale", ""},
                      clash_case{"mine", nullptr, nullptr, true, autoexec_backup::renamed, nullptr,
                                 "mine", "B:AUTOEXEC.BAT renamed to AUTOEXEC.OLD\n"},
                      clash_case{"mine", "stale", "1", true, autoexec_backup::none, nullptr,
                                 "stale", clash + "B:AUTOEXEC.BAT deleted\n"},
                      clash_case{"mine", "stale", "1abc", true, autoexec_backup::none, nullptr,
                                 "stale", clash + "B:AUTOEXEC.BAT deleted\n"},
                      clash_case{"mine", "stale", "2", true, autoexec_backup::renamed, nullptr,
                                 "mine",
                                 (clash + "B:AUTOEXEC.OLD deleted\n"
                                          "B:AUTOEXEC.BAT renamed to AUTOEXEC.OLD\n")},
                      clash_case{"mine", "stale", "3", false, autoexec_backup::none, "mine",
                                 "stale", clash_question},
                      clash_case{"mine", "stale", "", false, autoexec_backup::none, "mine", "stale",
                                 clash_question}),
    test_support::printed_param_name());

// Faults that would otherwise let AUTOEXEC.BAT be written over with no back-up of the user's.
TEST(prepare_autoexec, never_leaves_the_users_autoexec_to_be_written_over) {
  {
    // A file that cannot be opened may still exist. Taking the failed open for none_existed would
    // skip the rename and leave "mine" in the way of the new file.
    SCOPED_TRACE("it fails to open, but it is there");
    simulated_platform system;
    system.add_drive('B').files["AUTOEXEC.BAT"] = "mine";
    system.fail(operation::open, 1);
    installation_state state = installed("LOTUS", 1, std::nullopt);

    destination_changes changes(system, "B:");
    EXPECT_TRUE(prepare_autoexec(changes, state));
    EXPECT_EQ(state.autoexec, autoexec_backup::renamed);
    EXPECT_EQ(system.file("B:AUTOEXEC.OLD"), "mine");
  }
  {
    SCOPED_TRACE("the rename fails with no AUTOEXEC.OLD in the way: no question");
    simulated_platform system;
    system.add_drive('B').files["AUTOEXEC.BAT"] = "mine";
    system.fail(operation::rename, 1);
    installation_state state = installed("LOTUS", 1, std::nullopt);
    destination_changes changes(system, "B:");

    EXPECT_FALSE(prepare_autoexec(changes, state));
    // The failed rename also leaves no record behind: nothing had changed, so the destination
    // holds just the user's file.
    EXPECT_EQ(system.drive('B').files, (files{{"AUTOEXEC.BAT", "mine"}}));
    EXPECT_EQ(system.screen(), "\nUnable to rename B:AUTOEXEC.BAT to AUTOEXEC.OLD\n");
  }
  {
    SCOPED_TRACE("the rename after deleting AUTOEXEC.OLD fails: the deletion is undone");
    simulated_platform system;
    system.add_drive('B').files = {{"AUTOEXEC.BAT", "mine"}, {"AUTOEXEC.OLD", "stale"}};
    // remove() moves AUTOEXEC.OLD aside with a rename of its own, so the failure is set for the
    // third rename, the one that should give AUTOEXEC.BAT its new name after that.
    system.fail(operation::rename, 3);
    system.type("2\r");
    installation_state state = installed("LOTUS", 1, std::nullopt);
    destination_changes changes(system, "B:");

    EXPECT_FALSE(prepare_autoexec(changes, state));
    EXPECT_EQ(system.file("B:AUTOEXEC.BAT"), "mine");
    EXPECT_EQ(system.file("B:AUTOEXEC.OLD"), std::nullopt) << "set aside until the run ends";
    // prepare_autoexec does not roll back by itself. "stale" still exists under a temporary name,
    // and undo() renames it back; keep() would have deleted it.
    changes.undo();
    EXPECT_EQ(system.drive('B').files,
              (files{{"AUTOEXEC.BAT", "mine"}, {"AUTOEXEC.OLD", "stale"}}));
    EXPECT_THAT(system.messages(),
                ::testing::EndsWith("B:AUTOEXEC.OLD deleted\n"
                                    "\nUnable to rename B:AUTOEXEC.BAT to AUTOEXEC.OLD\n"
                                    "B:AUTOEXEC.OLD restored\n"));
  }
}

}  // namespace
}  // namespace install
