#include "installer/destination_journal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/installer/release_fixture.h"
#include "tests/support/platform_simulated.h"

namespace install {
namespace {

using ::testing::HasSubstr;

std::string mark_of(std::string_view bytes) {
  content_mark mark;
  mark.add(bytes);
  // "PUT X Y - SIZE CHECKSUM"
  return destination_journal::line_of({recorded_change::kind::placed, "X", "Y", {}}, mark)
      .substr(10);
}

std::string record(std::initializer_list<std::string> lines, int number = 1) {
  std::string text = "KVR INSTALL JOURNAL " + std::to_string(number) + "\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text + "END\r\n";
}

// What the next run does with a record that it finds, whether the run that wrote it was killed or
// the record outlived it.
TEST(recover_interrupted_run, undoes_only_what_the_record_shows_the_run_did) {
  const struct {
    const char* what;
    files before;
    files after;
    const char* says;
  } cases[] = {
      {"a placed file whose earlier version was moved aside",
       {{"INST0000.JN1",
         record({"NEW INST0001.NEW", "PUT MOUSE.BAT INST0001.NEW INST0002.OLD " + mark_of("new")})},
        {"MOUSE.BAT", "new"},
        {"INST0002.OLD", "the user's"}},
       {{"MOUSE.BAT", "the user's"}},
       "B:INST0002.OLD restored to MOUSE.BAT\n"},
      {"a run killed while writing its staged file",
       {{"INST0000.JN1", record({"NEW INST0001.NEW"})}, {"INST0001.NEW", "half"}},
       {},
       "B:INST0001.NEW deleted\n"},
      {"a rename",
       {{"INST0000.JN2", record({"REN AUTOEXEC.BAT AUTOEXEC.OLD"})}, {"AUTOEXEC.OLD", "mine"}},
       {{"AUTOEXEC.BAT", "mine"}},
       "B:AUTOEXEC.OLD restored to AUTOEXEC.BAT\n"},
      {"the later of two records",
       {{"INST0000.JN1", record({"REN AUTOEXEC.BAT AUTOEXEC.OLD"}, 1)},
        {"INST0000.JN2",
         record({"REN AUTOEXEC.BAT AUTOEXEC.OLD", "DEL OLDPE.PRO INST0001.OLD"}, 2)},
        {"AUTOEXEC.OLD", "mine"},
        {"INST0001.OLD", "old profile"}},
       {{"AUTOEXEC.BAT", "mine"}, {"OLDPE.PRO", "old profile"}},
       "B:INST0001.OLD restored to OLDPE.PRO\n"},
      {"a run that was keeping its changes",
       {{"INST0000.JN1",
         record({"PUT MOUSE.BAT INST0001.NEW INST0002.OLD " + mark_of("new"), "COMMIT"})},
        {"MOUSE.BAT", "new"},
        {"INST0002.OLD", "the earlier one"}},
       {{"MOUSE.BAT", "new"}},
       "as it ended; finishing it:\nB:INST0002.OLD deleted\n"},
      // The record outlived a run whose changes were undone; the user wrote MOUSE.BAT since.
      {"a file that the run did not write",
       {{"INST0000.JN1", record({"PUT MOUSE.BAT INST0001.NEW - " + mark_of("new")})},
        {"MOUSE.BAT", "the user's own"}},
       {{"MOUSE.BAT", "the user's own"}},
       "B:INST0000.JN1 deleted\n"},
      {"a file changed since, with its earlier version aside",
       {{"INST0000.JN1", record({"PUT MOUSE.BAT INST0001.NEW INST0002.OLD " + mark_of("new")})},
        {"MOUSE.BAT", "changed since"},
        {"INST0002.OLD", "the earlier one"}},
       {{"MOUSE.BAT", "changed since"}, {"INST0002.OLD", "the earlier one"}},
       "B:INST0002.OLD holds the earlier MOUSE.BAT, and MOUSE.BAT was changed since: both stay\n"},
      {"a record broken off as it was written",
       {{"INST0000.JN1", "KVR INSTALL JOURNAL 1\r\nREN AUTOEXEC.BAT AUTO"}, {"AUTOEXEC.OLD", "x"}},
       {{"AUTOEXEC.OLD", "x"}},
       "B:INST0000.JN1 deleted\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    simulated_platform system;
    system.drive('B').files = row.before;

    recover_interrupted_run(system, "B:");

    EXPECT_EQ(system.drive('B').files, row.after);
    EXPECT_THAT(system.messages(), HasSubstr("An installation onto B: was interrupted"));
    EXPECT_THAT(system.messages(), HasSubstr(row.says));
  }
}

TEST(recover_interrupted_run, does_nothing_without_a_record) {
  simulated_platform system;
  system.drive('B').files = {{"INST0001.NEW", "the user's own file of that name"}};

  recover_interrupted_run(system, "B:");

  EXPECT_EQ(system.drive('B').files.size(), 1u);
  EXPECT_EQ(system.messages(), "");
}

}  // namespace
}  // namespace install
