/*
 * Checks how typed answers and whole command lines change the installation_state. One table sends
 * a single answer to one of the four functions, the other sends argument lists through
 * command_line_words and take_command_line_words together. Both start from a fresh state for each
 * row and compare the messages and the chosen values, so an unwanted side effect fails a row too.
 * Two further tests make several calls on one state, to show what builds up and what is replaced.
 */
#include "installer/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/platform_simulated.h"
#include "tests/support/printed_param_name.h"

namespace install {
namespace {

enum class acceptor { normalize, application, drive, port };

// A row names the function to call, the text it gets and the full outcome, including the values
// that must stay at their defaults. A port of 0 means that none is chosen.
struct answer_case {
  acceptor use;
  const char* typed;
  const char* messages;
  // What the state holds afterwards.
  const char* application;  // "" for none
  const char* destination;
  int port;
  int port_count;
  bool no_autoexec;
  bool words_given;
};

// The quotes make blanks visible, as in " LOTUS", and show the empty answer.
void PrintTo(const answer_case& row, std::ostream* out) { *out << '"' << row.typed << '"'; }

class typed_answers : public ::testing::TestWithParam<answer_case> {};

TEST_P(typed_answers, set_the_state_or_say_why_not) {
  const answer_case& row = GetParam();
  simulated_platform system;
  installation_state state;

  switch (row.use) {
    case acceptor::normalize:
      // The returned text is not looked at here; the normalize_answer test below covers it.
      normalize_answer(system, state, row.typed);
      break;
    case acceptor::application:
      accept_application(system, state, row.typed);
      break;
    case acceptor::drive:
      accept_drive(system, state, row.typed);
      break;
    case acceptor::port:
      accept_port(system, state, row.typed);
      break;
  }

  EXPECT_EQ(system.messages(), row.messages);
  EXPECT_EQ(state.application ? state.application->name : "", row.application);
  EXPECT_EQ(state.destination, row.destination);
  EXPECT_EQ(state.port, row.port);
  EXPECT_EQ(state.port_count, row.port_count);
  EXPECT_EQ(state.no_autoexec, row.no_autoexec);
  EXPECT_EQ(state.words_given, row.words_given);
}

constexpr auto app = acceptor::application;
constexpr auto drive = acceptor::drive;
constexpr auto port = acceptor::port;

// Many rows pair a refused answer with an option that still counts: "-q/d" reports Q, sets port 3
// through D and then refuses the empty name that is left. The same empty rest is accepted as drive
// B: by accept_drive, and as port 1 by accept_port unless an option has set the port, so "/2" sets
// port 2 with a count of 1, not 2.
INSTANTIATE_TEST_SUITE_P(
    table, typed_answers,
    ::testing::Values(
        // use, typed, messages, application, destination, port, port_count, no_autoexec, given
        answer_case{app, "lotus", "", "LOTUS", "", 0, 0, false, false},
        answer_case{app, " LOTUS", "Undefined Application Name:  LOTUS\n", "", "", 0, 0, false,
                    false},
        answer_case{app, "LOTUS /M", "Undefined Application Name: LOTUS \n", "", "", 0, 0, true,
                    true},
        answer_case{app, "LOTUS/M", "", "LOTUS", "", 0, 0, true, true},
        answer_case{app, "/2LOTUS", "", "LOTUS", "", 2, 1, false, true},
        answer_case{app, "multiplan", "", "MULTIPLAN", "", 0, 0, false, false},
        answer_case{app, "", "Undefined Application Name: \n", "", "", 0, 0, false, false},
        answer_case{app, "-m", "Undefined Application Name: \n", "", "", 0, 0, true, true},
        answer_case{app, "/x", "Invalid option /X\nUndefined Application Name: \n", "", "", 0, 0,
                    false, true},
        answer_case{app, "-q/d", "Invalid option /Q\nUndefined Application Name: \n", "", "", 3, 1,
                    false, true},
        // A switch that ends the text has no letter and is left alone.
        answer_case{app, "LOTUS/", "", "LOTUS", "", 0, 0, false, false},
        answer_case{drive, "c", "", "", "C:", 0, 0, false, false},
        answer_case{drive, "C:", "", "", "C:", 0, 0, false, false},
        // A folder gets its separator: its files go into it.
        answer_case{drive, "b:sub", "", "", "B:SUB\\", 0, 0, false, false},
        answer_case{drive, "b:sub\\", "", "", "B:SUB\\", 0, 0, false, false},
        answer_case{drive, "", "", "", "B:", 0, 0, false, false},
        answer_case{drive, "/2", "", "", "B:", 2, 1, false, true},
        answer_case{drive, "1:", "Invalid Destination Drive Name 1:\n", "", "", 0, 0, false, false},
        answer_case{drive, "BX", "Invalid Destination Drive Name BX\n", "", "", 0, 0, false, false},
        answer_case{drive, ":", "Invalid Destination Drive Name :\n", "", "", 0, 0, false, false},
        answer_case{port, "COM1", "", "", "", 1, 1, false, false},
        answer_case{port, "com2", "", "", "", 2, 1, false, false},
        answer_case{port, "davong", "", "", "", 3, 1, false, false},
        answer_case{port, "COMD", "", "", "", 3, 1, false, false},
        answer_case{port, "", "", "", "", 1, 1, false, false},
        answer_case{port, "COM3", "Invalid Communications Port COM3\n", "", "", 0, 0, false, false},
        // The option sets the port; the rest of the answer is not read as a port name.
        answer_case{port, "/2", "", "", "", 2, 1, false, true},
        answer_case{port, "COM3/D", "", "", "", 3, 1, false, true}),
    test_support::printed_param_name());

TEST(normalize_answer, upper_cases_and_keeps_everything_but_options) {
  simulated_platform system;
  installation_state state;

  EXPECT_EQ(normalize_answer(system, state, "lotus /2"), "LOTUS ");
  // Both switch characters work in the middle of a word: -1 and /m go, and A, B and C close up.
  // The byte 0xE9 passes through unchanged.
  EXPECT_EQ(normalize_answer(system, state, "a-1b/mc\xE9"), "ABC\xE9");
  EXPECT_EQ(normalize_answer(system, state, "/1/2"), "");
  EXPECT_EQ(state.port, 2);
  // The three calls share one state and hold four port options, 2, 1, 1 and 2. Each is counted,
  // and the last one decides the port.
  EXPECT_EQ(state.port_count, 4);
  EXPECT_TRUE(state.no_autoexec);
}

TEST(accept_application, the_framework_entries_set_the_driver_switch_for_good) {
  simulated_platform system;
  installation_state state;

  accept_application(system, state, "FW");
  EXPECT_EQ(state.framework_switch, " /v:0");
  // Choosing LOTUS replaces the application but does not clear the switch, so code that uses
  // framework_switch must not take it as proof that the current application is a Framework entry.
  accept_application(system, state, "LOTUS");
  EXPECT_EQ(state.application->name, "LOTUS");
  EXPECT_EQ(state.framework_switch, " /v:0");

  installation_state other;
  accept_application(system, other, "framework");
  EXPECT_EQ(other.framework_switch, " /v:0");
  accept_application(system, other, "SYMPHONY");
  EXPECT_EQ(other.application->command_alias, "ACCESS");
  // The state first held the files of the Framework entry. Two files here mean that the list was
  // replaced, not extended.
  ASSERT_EQ(other.files.size(), 2u);
  EXPECT_EQ(other.files[0].record.source_name, "M_ACCESS.COM");
}

// One row holds the program's arguments as received, before they are split into words. There is no
// words_given column, because the test derives that value.
struct command_line_case {
  std::vector<std::string> arguments;
  const char* messages;
  const char* application;
  const char* destination;
  int port;
  int port_count;
  bool no_autoexec;
};

// The brackets show where one argument ends, so an argument with a blank inside differs from two
// arguments.
void PrintTo(const command_line_case& row, std::ostream* out) {
  for (const auto& argument : row.arguments) *out << '[' << argument << ']';
}

class command_lines : public ::testing::TestWithParam<command_line_case> {};

TEST_P(command_lines, choose_the_application_then_the_drive_then_only_options) {
  const command_line_case& row = GetParam();
  simulated_platform system;
  installation_state state;

  take_command_line_words(system, state, command_line_words(row.arguments));

  EXPECT_EQ(system.messages(), row.messages);
  EXPECT_EQ(state.application ? state.application->name : "", row.application);
  EXPECT_EQ(state.destination, row.destination);
  EXPECT_EQ(state.port, row.port);
  EXPECT_EQ(state.port_count, row.port_count);
  EXPECT_EQ(state.no_autoexec, row.no_autoexec);
  // This holds because every row with arguments has at least one word in them. A row with nothing
  // but a blank argument would yield no words and leave words_given false.
  EXPECT_EQ(state.words_given, !row.arguments.empty());
}

// An option word is also an answer to whatever is still open. In {"LOTUS", "/1", "/2"} the word /1
// sets port 1 and, being empty otherwise, chooses drive B:; /2 then meets no open choice and only
// changes the port. In the XYZ row each refused word leaves its choice to the next one, so ws
// becomes the application and d the drive.
INSTANTIATE_TEST_SUITE_P(
    table, command_lines,
    ::testing::Values(
        command_line_case{{}, "", "", "", 0, 0, false},
        command_line_case{{"LOTUS"}, "", "LOTUS", "", 0, 0, false},
        command_line_case{{"LOTUS", "C:", "/2", "/M"}, "", "LOTUS", "C:", 2, 1, true},
        // The lone option word normalizes to the empty name, and then to the empty drive.
        command_line_case{
            {"/2", "LOTUS"}, "Undefined Application Name: \n", "LOTUS", "", 2, 1, false},
        command_line_case{{"LOTUS", "/2"}, "", "LOTUS", "B:", 2, 1, false},
        command_line_case{{"LOTUS", "/1", "/2"}, "", "LOTUS", "B:", 2, 2, false},
        command_line_case{{"XYZ", "ws", "1:", "d"},
                          "Undefined Application Name: XYZ\n"
                          "Invalid Destination Drive Name 1:\n",
                          "WS",
                          "D:",
                          0,
                          0,
                          false},
        // Words are split at blanks and tabs, as DOS splits its command line.
        command_line_case{{"pe\tc:  -d", " "}, "", "PE", "C:", 3, 1, false}),
    test_support::printed_param_name());

}  // namespace
}  // namespace install
