// The DOS toolchain's own probe program (toolchain_probe.cpp) under DOSBox: the start file, the
// runtime and the DOS services do their work on a real DOS, and the start refuses a processor
// older than the 386 in its own words.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/dos/dosbox_run.h"
#include "tests/support/files.h"
#include "tests/support/temporary_folder.h"

namespace kvr {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// GoogleTest builds this fixture anew for each test, so every test gets its own drive folder and
// no OUT.TXT or LEVEL.TXT carries over from another.
class toolchain_probe : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each program keeps its own file name, because the DOS commands below call it by that name.
    for (const char* program : {DOS_PROBE, DOS_PROBE_MEMORY_REPORT, DOS_PROBE_OLD_PROCESSOR}) {
      fs::copy_file(program, drive_c_.path() / fs::path(program).filename());
    }
  }
  std::string output(const char* name) const {
    return test_support::read_file(drive_c_.path() / name);
  }

  test_support::temporary_folder drive_c_{"kvr_dos_toolchain"};
};

TEST_F(toolchain_probe, starts_and_runs_its_heap_memory_functions_tail_and_errorlevel) {
  // The two blanks and the tab must reach the probe unchanged. It splits its tail at both and
  // turns the last word, 42, into the errorlevel.
  std::vector<std::string> commands = {"PROBE hello  world\t42 > OUT.TXT"};
  // These come straight after the probe, since another program run in between would replace its
  // errorlevel.
  for (const std::string& command : errorlevel_commands("LEVEL.TXT", 42)) {
    commands.push_back(command);
  }
  const dosbox_outcome outcome = run_in_dosbox(drive_c_.path(), commands);
  ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;

  // Both memmove calls overlap: five bytes moved up by two give 01 01234 789, and five moved down
  // by three give 34567 56789. Each 1 after memcmp is one comparison that held.
  EXPECT_EQ(output("OUT.TXT"),
            "constructed yes\r\n"
            "cleared yes\r\n"
            "DOS 5\r\n"
            "heap intact yes\r\n"
            "heap room yes\r\n"
            "heap refuses yes\r\n"
            "memmove 0101234789 3456756789\r\n"
            "memcmp 111\r\n"
            "memchr 9 yes\r\n"
            "strlen 10\r\n"
            "entry calls 1 data yes registers yes\r\n"
            "tail [ hello  world\t42]\r\n");
  EXPECT_EQ(read_errorlevel(drive_c_.path() / "LEVEL.TXT"), 42);
}

TEST_F(toolchain_probe, memory_report_variant_ends_with_its_heap_and_stack_use) {
  const dosbox_outcome outcome = run_in_dosbox(drive_c_.path(), {"PROBEMEM 3 > OUT.TXT"});
  ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;

  const std::string printed = output("OUT.TXT");
  EXPECT_THAT(printed, HasSubstr("tail [ 3]\r\n"));
  // MatchesRegex must match the whole string, so the earlier report is cut off and nothing may
  // follow the memory line.
  const std::string last = printed.substr(printed.rfind("tail ["));
  EXPECT_THAT(last, MatchesRegex("tail \\[ 3\\]\r\nMemory: heap [0-9]+ of [0-9]+ bytes, "
                                 "stack [0-9]+ of 8192 bytes\r\n"));
}

TEST_F(toolchain_probe, refuses_a_processor_older_than_the_386) {
  // If main ran, the 7 would become the errorlevel, so the 1 expected below shows that the start
  // ended the program first.
  std::vector<std::string> commands = {"PROBE86 7 > OUT.TXT"};
  for (const std::string& command : errorlevel_commands("LEVEL.TXT", 7)) {
    commands.push_back(command);
  }
  const dosbox_outcome outcome = run_in_dosbox(drive_c_.path(), commands);
  ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;

  EXPECT_EQ(output("OUT.TXT"), "This program needs an 80386 or a later processor.\r\n");
  EXPECT_EQ(read_errorlevel(drive_c_.path() / "LEVEL.TXT"), 1);
}

}  // namespace
}  // namespace kvr
