/*
 * Exercises recovery on a simulated drive B: seeded with record files, then compares the files
 * left on it and the messages printed. The records come mostly from the program's own record_text
 * and mark functions, so a case spells out just the lines it is about. One table holds records
 * that recovery must act on, with the files that each should leave; the other holds records it
 * must refuse, where the drive has to stay exactly as it was. The remaining tests cover no record
 * and two records that do not belong together.
 */
#include "installer/destination_journal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/installer/release_fixture.h"
#include "tests/support/platform_simulated.h"

namespace install {
namespace {

using ::testing::HasSubstr;

// "SIZE CHECKSUM", as a record gives what a file holds.
std::string mark(std::string_view bytes) {
  content_mark mark;
  mark.add(bytes);
  return std::to_string(mark.size) + " " + hex_of(mark.checksum);
}

// Turns bare change lines into a whole record with heading and end line, so that a refused case
// built this way fails for what its lines say and not for its form.
std::string record(const std::vector<std::string>& lines) { return record_text(lines); }

// What the next run does with a record that it finds, whether the run that wrote it was killed or
// the record outlived it.
TEST(recover_interrupted_run, undoes_only_what_the_record_shows_the_run_did) {
  // After the placed name come its temporary name, the name its earlier version was moved to, and
  // the marks of the new and the earlier content. Their sizes are 3 for "new" and 10 for "the
  // user's".
  const std::string placing_over_the_users =
      "PUT MOUSE.BAT INST0001.NEW INST0002.OLD " + mark("new") + " " + mark("the user's");
  // In the row with two records, INST0000.JN2 repeats the line of INST0000.JN1 and adds one, which
  // makes it the later. Its lines are undone last first: AUTOEXEC.OLD must go back to AUTOEXEC.BAT
  // before INST0001.OLD can take the name AUTOEXEC.OLD. The rows that hold "own" where the record
  // says "new" have equal sizes, 3 bytes each, so the checksum alone tells them apart. A NEW line
  // carries no mark, so a staged file is deleted even when it holds just "half".
  const struct {
    const char* what;
    files before;
    // The complete contents of the drive: a file left out here must be gone, and that includes the
    // record files in each row.
    files after;
    const char* says;
  } cases[] = {
      {"a placed file whose earlier version was moved aside",
       {{"INST0000.JN1", record({"NEW INST0001.NEW", placing_over_the_users})},
        {"MOUSE.BAT", "new"},
        {"INST0002.OLD", "the user's"}},
       {{"MOUSE.BAT", "the user's"}},
       "B:INST0002.OLD restored to MOUSE.BAT\n"},
      {"a run killed while writing its staged file",
       {{"INST0000.JN1", record({"NEW INST0001.NEW"})}, {"INST0001.NEW", "half"}},
       {},
       "B:INST0001.NEW deleted\n"},
      {"a rename",
       {{"INST0000.JN2", record({"REN AUTOEXEC.BAT AUTOEXEC.OLD " + mark("mine")})},
        {"AUTOEXEC.OLD", "mine"}},
       {{"AUTOEXEC.BAT", "mine"}},
       "B:AUTOEXEC.OLD restored to AUTOEXEC.BAT\n"},
      {"a back-up under a numbered name, an earlier back-up beside it",
       {{"INST0000.JN1", record({"REN PE.PRO OLDPE1.PRO " + mark("my profile")})},
        {"OLDPE.PRO", "an earlier back-up"},
        {"OLDPE1.PRO", "my profile"}},
       {{"OLDPE.PRO", "an earlier back-up"}, {"PE.PRO", "my profile"}},
       "B:OLDPE1.PRO restored to PE.PRO\n"},
      {"the later of two records",
       {{"INST0000.JN1", record({"DEL AUTOEXEC.OLD INST0001.OLD " + mark("stale")})},
        {"INST0000.JN2", record({"DEL AUTOEXEC.OLD INST0001.OLD " + mark("stale"),
                                 "REN AUTOEXEC.BAT AUTOEXEC.OLD " + mark("mine")})},
        {"AUTOEXEC.OLD", "mine"},
        {"INST0001.OLD", "stale"}},
       {{"AUTOEXEC.BAT", "mine"}, {"AUTOEXEC.OLD", "stale"}},
       "B:INST0001.OLD restored to AUTOEXEC.OLD\n"},
      {"a run that was keeping its changes",
       {{"INST0000.JN1", record({"NEW INST0001.NEW", placing_over_the_users, "COMMIT"})},
        {"MOUSE.BAT", "new"},
        {"INST0002.OLD", "the user's"}},
       {{"MOUSE.BAT", "new"}},
       "as it ended; finishing it:\nB:INST0002.OLD deleted\n"},
      // The record outlived a run whose changes were undone; the user wrote MOUSE.BAT since, as
      // long as what the run wrote.
      {"a file that the run did not write",
       {{"INST0000.JN1",
         record({"NEW INST0001.NEW", "PUT MOUSE.BAT INST0001.NEW - " + mark("new")})},
        {"MOUSE.BAT", "own"}},
       {{"MOUSE.BAT", "own"}},
       "B:MOUSE.BAT is not the file that run wrote, so it stays\n"},
      {"a temporary name holding other bytes of the same length",
       {{"INST0000.JN1",
         record({"NEW INST0001.NEW", "PUT MOUSE.BAT INST0001.NEW - " + mark("new")})},
        {"INST0001.NEW", "own"}},
       {{"INST0001.NEW", "own"}},
       "B:INST0001.NEW is not the file that run wrote, so it stays\n"},
      {"a file changed since, with its earlier version aside",
       {{"INST0000.JN1", record({"NEW INST0001.NEW", placing_over_the_users})},
        {"MOUSE.BAT", "changed since"},
        {"INST0002.OLD", "the user's"}},
       {{"MOUSE.BAT", "changed since"}, {"INST0002.OLD", "the user's"}},
       "B:INST0002.OLD holds the earlier MOUSE.BAT, and MOUSE.BAT was changed since: both stay\n"},
      {"a back-up that is not what the run moved aside",
       {{"INST0000.JN1", record({"REN AUTOEXEC.BAT AUTOEXEC.OLD " + mark("mine")})},
        {"AUTOEXEC.OLD", "else"}},
       {{"AUTOEXEC.OLD", "else"}},
       "B:AUTOEXEC.OLD is not the AUTOEXEC.BAT that run moved aside, so it stays\n"},
      {"a kept run's aside file that is not what it moved aside",
       {{"INST0000.JN1", record({"NEW INST0001.NEW", placing_over_the_users, "COMMIT"})},
        {"MOUSE.BAT", "new"},
        {"INST0002.OLD", "the user's, changed"}},
       {{"MOUSE.BAT", "new"}, {"INST0002.OLD", "the user's, changed"}},
       "B:INST0002.OLD is not the MOUSE.BAT that run moved aside, so it stays\n"},
      {"the first record broken off as it was written: nothing was changed yet",
       {{"INST0000.JN1", "KVR INSTALL JOU"}, {"AUTOEXEC.OLD", "x"}},
       {{"AUTOEXEC.OLD", "x"}},
       "B:INST0000.JN1 deleted\n"},
      {"the next record broken off as it was written",
       {{"INST0000.JN1", record({"NEW INST0001.NEW"})},
        {"INST0000.JN2", "KVR INSTALL JOURNAL 2\r\nNEW INST0001.NEW\r\n"},
        {"INST0001.NEW", "half"}},
       {},
       "B:INST0000.JN2 deleted\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    simulated_platform system;
    system.drive('B').files = row.before;

    // Rows with a record broken off in writing must pass this check too: a cut-off record is what
    // a killed run leaves, and calling it foreign would block the destination.
    EXPECT_TRUE(records_are_ours(system, "B:"));
    recover_interrupted_run(system, "B:");

    EXPECT_EQ(system.drive('B').files, row.after);
    EXPECT_THAT(system.messages(), HasSubstr("An installation onto B: was interrupted"));
    EXPECT_THAT(system.messages(), HasSubstr(row.says));
  }
}

TEST(recover_interrupted_run, does_nothing_without_a_record) {
  simulated_platform system;
  // The name is one that the installer itself gives to temporary files, which shows that a name
  // alone, with no record listing it, is no reason to delete a file.
  system.drive('B').files = {{"INST0001.NEW", "the user's own file of that name"}};

  recover_interrupted_run(system, "B:");

  EXPECT_EQ(system.drive('B').files.size(), 1u);
  EXPECT_EQ(system.messages(), "");
}

// A record that this program did not write, or that was changed since, names something else than
// the installer's own files, or is not whole: nothing is done with it at all.
TEST(recover_interrupted_run, does_nothing_with_a_foreign_record) {
  // This is the mark of the content that the loop below gives to the files on the drive, so a
  // check of content would let these records through and the refusal has to come from their names
  // and lines.
  const std::string user = mark("mine");
  std::string bad_checksum = record({"NEW INST0001.NEW"});
  // The text ends with the checksum, a carriage return and a line feed, so the third character
  // from the end is the last checksum digit. Flipping its lowest bit turns a 4 into a 5, for
  // example.
  bad_checksum[bad_checksum.size() - 3] ^= 1;
  std::string bare_line_ends = record({"NEW INST0001.NEW"});
  // Lines end in a carriage return and a line feed. With bare line feeds no end line is
  // recognized, so the reason expected is a cut-off record and not a wrong checksum.
  std::erase(bare_line_ends, '\r');
  // Rows with COMMIT matter on their own: finishing a kept run deletes the files it moved aside,
  // so a foreign record could otherwise name a user's file for deletion. Other rows pair a valid
  // name with the wrong partner, as OLDPE.HLP for PE.PRO, or break the order of lines, as a PUT
  // with no NEW before it.
  const struct {
    const char* what;
    std::string text;
    // The beginning of the reason printed in brackets; some rows give the refused line or name
    // after it, others stop short of it.
    const char* why;
  } cases[] = {
      {"a name through a folder", record({"NEW EVIL\\VICTIM.TXT"}),
       "a name with a folder or a drive in it: EVIL\\VICTIM.TXT"},
      {"a file put aside through a folder", record({"PUT X.TXT Y.TXT EVIL\\VICTIM.TXT 0 0"}),
       "a line this program does not write: PUT X.TXT Y.TXT EVIL\\VICTIM.TXT 0 0"},
      {"a deletion through a folder, kept",
       record({"DEL Z.TXT EVIL\\OLDSTUFF.TXT " + user, "COMMIT"}),
       "a name that is not one the installer gives: Z.TXT"},
      {"a user's file as a temporary", record({"NEW USER.TXT"}),
       "a name that is not one the installer gives: USER.TXT"},
      {"a temporary name in lower case", record({"NEW inst0001.new"}),
       "a name that is not one the installer gives: inst0001.new"},
      {"a name in a subfolder", record({"NEW SUB\\DEEP.TXT"}),
       "a name with a folder or a drive in it: SUB\\DEEP.TXT"},
      {"a name above the folder", record({"NEW ..\\INST0001.NEW"}),
       "a name with a folder or a drive in it: ..\\INST0001.NEW"},
      {"a user's file as the one placed", record({"PUT A.TXT USER.TXT - 5 0"}),
       "a line this program does not write"},
      {"a user's file moved aside, kept", record({"DEL X USER.TXT " + user, "COMMIT"}),
       "a name that is not one the installer gives: X"},
      {"a user's file placed from a temporary",
       record({"NEW INST0001.NEW", "PUT USER.TXT INST0001.NEW - " + user}),
       "a name that is not one the installer gives: USER.TXT"},
      {"a placed file that no line made", record({"PUT MOUSE.BAT INST0001.NEW - " + user}),
       "a file placed that the run did not make: INST0001.NEW"},
      {"a back-up under a user's name", record({"REN AUTOEXEC.BAT USER.TXT " + user}),
       "a name that is not one the installer gives: USER.TXT"},
      {"a back-up name of another file", record({"REN PE.PRO OLDPE.HLP " + user}),
       "a name that is not one the installer gives: OLDPE.HLP"},
      {"a temporary named twice", record({"NEW INST0001.NEW", "NEW INST0001.NEW"}),
       "a temporary named twice: INST0001.NEW"},
      {"a change after the commit", record({"COMMIT", "NEW INST0001.NEW"}),
       "a change after the run kept its changes"},
      {"an unknown line", record({"ZAP INST0001.NEW"}),
       "a line this program does not write: ZAP INST0001.NEW"},
      {"a control byte shown as '?'", record({"NEW \x1b[2J"}),
       "a name that is not one the installer gives: ?[2J"},
      {"a record cut after a whole line", "KVR INSTALL JOURNAL 1\r\nNEW INST0001.NEW\r\n",
       "it is cut off before its end line"},
      {"a checksum that is wrong", bad_checksum, "its checksum is wrong"},
      {"line ends that are not this program's", bare_line_ends,
       "it is cut off before its end line"},
      {"a heading with the wrong count",
       "KVR INSTALL JOURNAL 2\r\nNEW INST0001.NEW\r\nEND " + hex_of([] {
         // The checksum is worked out here over the heading and the line, so that it is right and
         // the heading's count of 2 for a single line is the one thing wrong.
         content_mark m;
         m.add(std::string_view("KVR INSTALL JOURNAL 2\r\nNEW INST0001.NEW\r\n"));
         return m.checksum;
       }()) +
           "\r\n",
       "its heading is not this program's"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    simulated_platform system;
    const files before{{"INST0000.JN1", row.text},
                       {"USER.TXT", "mine"},
                       {"INST0001.NEW", "mine"},
                       {"MOUSE.BAT", "mine"}};
    system.drive('B').files = before;

    EXPECT_FALSE(records_are_ours(system, "B:"));
    // Called in spite of the refusal above, to show that recovery makes the check itself and does
    // not depend on its caller.
    recover_interrupted_run(system, "B:");

    EXPECT_EQ(system.drive('B').files, before);
    EXPECT_THAT(system.messages(),
                HasSubstr("B:INST0000.JN1 is not a record that this program wrote (" +
                          std::string(row.why)));
    EXPECT_THAT(system.messages(), HasSubstr("delete B:INST0000.JN1"));
    // A refused record must not also be announced as an interrupted run.
    EXPECT_THAT(system.messages(), ::testing::Not(HasSubstr("interrupted;")));
  }
}

// Two records of one run differ by its latest change; any other pair was not written by one run.
TEST(recover_interrupted_run, does_nothing_with_two_records_of_different_runs) {
  simulated_platform system;
  // Each record is whole and valid by itself, and the second has one line more, as a later record
  // should. Its first line names INST0002.NEW and not INST0001.NEW, however, so it does not
  // continue the first. INST0001.NEW is on the drive because following the first record alone
  // would delete it.
  const files before{{"INST0000.JN1", record({"NEW INST0001.NEW"})},
                     {"INST0000.JN2", record({"NEW INST0002.NEW", "NEW INST0003.NEW"})},
                     {"INST0001.NEW", "x"}};
  system.drive('B').files = before;

  recover_interrupted_run(system, "B:");

  EXPECT_EQ(system.drive('B').files, before);
  EXPECT_THAT(system.messages(), HasSubstr("(it does not follow INST0000.JN1)"));
}

}  // namespace
}  // namespace install
