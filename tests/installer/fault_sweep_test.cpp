// Every file operation of a whole installation made to fail in turn: the run is first made clean
// and its operations counted, then for each kind of fault and every N the Nth operation of that
// kind fails (on the release disk or the destination alike). Whatever fails, the run either ends
// as a clean run does or fails with the destination exactly as it was, nothing outside the
// destination changes, and the screen says what failed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "installer/destination_journal.h"
#include "installer/installation_flow.h"
#include "installer/uart_ports.h"
#include "tests/installer/release_fixture.h"
#include "tests/support/machine_simulated.h"
#include "tests/support/platform_simulated.h"

namespace install {
namespace {

// A drive the installation has no business with.
const files bystander_disk{{"AUTOEXEC.BAT", "C drive's own"}, {"TALVORIN.COM", "C's driver"}};

const std::string users_autoexec = "PATH C:\\DOS\r\n";

struct sweep_case {
  const char* name = "";
  std::vector<std::string> words;
  std::vector<std::string> keys;  // typed when asked
  files before;
};

void PrintTo(const sweep_case& row, std::ostream* out) { *out << row.name; }

struct fault_kind {
  operation what;
  const char* journal_word;  // how the journal names a call of it
  const char* name;
};

constexpr fault_kind fault_kinds[] = {
    {operation::open, "open", "open"},
    {operation::read, "read", "read"},
    {operation::short_read, "read", "short read"},
    {operation::write, "write", "write"},
    {operation::short_write, "write", "short write"},
    {operation::close, "close", "close"},
    {operation::create, "create", "create"},
    {operation::rename, "rename", "rename"},
    {operation::remove, "delete", "delete"},
};

const fault_kind& kind_of(operation what) {
  return *std::find_if(std::begin(fault_kinds), std::end(fault_kinds),
                       [&](const fault_kind& kind) { return kind.what == what; });
}

struct run_result {
  int exit_code = 0;
  files destination;
  files release;
  files bystander;
  std::string screen;
  std::vector<std::string> journal;
};

struct injected {
  operation what;
  int nth;
};

run_result run(const sweep_case& row, const std::vector<injected>& faults) {
  simulated_platform system;
  system.drive('A').files = release_disk;
  system.drive('B').files = row.before;
  system.drive('C').files = bystander_disk;
  for (const std::string& keys : row.keys) system.type_when_asked(keys);
  system.end_input();
  for (const injected& fault : faults) system.fail(fault.what, fault.nth);
  simulated_machine machine;
  machine.attach_uart(0x3F8, 4);
  uart_ports ports(machine);
  const int exit_code = run_installation(system, ports, row.words);
  return {
      exit_code,       system.drive('B').files, system.drive('A').files, system.drive('C').files,
      system.screen(), system.journal()};
}

int calls_of(const run_result& clean, const fault_kind& kind) {
  const std::string word = std::string(kind.journal_word) + " ";
  return static_cast<int>(
      std::count_if(clean.journal.begin(), clean.journal.end(),
                    [&](const std::string& entry) { return entry.starts_with(word); }));
}

// A whole-file read accepts a file up to 512 bytes shorter than its size in whole records, so a
// read that stops early within that margin cannot be told from the end of the file.
bool within_read_margin(const std::string& copy, const std::string& original) {
  const std::size_t records = (original.size() + 511) / 512 * 512;
  return original.starts_with(copy) && copy.size() + 512 >= records;
}

// Every content of the user is still the content of some file, under whatever name.
void expect_nothing_of_the_user_lost(const sweep_case& row, const run_result& result) {
  for (const auto& [name, contents] : row.before) {
    // Captured under a name of its own: clang before 16 cannot capture a structured binding.
    const bool kept =
        std::any_of(result.destination.begin(), result.destination.end(),
                    [&original = contents](const auto& file) { return file.second == original; });
    EXPECT_TRUE(kept) << name << " of the user is lost";
  }
}

bool shows(const run_result& result, std::string_view text) {
  return result.screen.find(text) != std::string::npos;
}

// The messages by which the installer says what failed.
bool says_what_failed(const run_result& result) {
  constexpr std::string_view reasons[] = {"Corvane disk not in default drive",
                                          "Error reading",
                                          "Invalid file",
                                          "Unable to create",
                                          "Error writing",
                                          "Not enough room",
                                          "can't open",
                                          "Unable to rename",
                                          "Unable to write the record"};
  return std::any_of(std::begin(reasons), std::end(reasons),
                     [&](std::string_view reason) { return shows(result, reason); });
}

void expect_a_promised_state(const sweep_case& row, const run_result& clean,
                             const fault_kind& fault, const run_result& result) {
  EXPECT_EQ(result.release, release_disk);
  EXPECT_EQ(result.bystander, bystander_disk);
  const std::string name = row.words.front();
  if (result.exit_code == exit_code::success) {
    EXPECT_TRUE(shows(result, "Installation of " + name + " complete\n"));
    for (const auto& [file, contents] : clean.destination) {
      const auto found = result.destination.find(file);
      ASSERT_NE(found, result.destination.end()) << file << " missing";
      if (found->second == contents) continue;
      EXPECT_TRUE(fault.what == operation::short_read &&
                  within_read_margin(found->second, contents))
          << file << " differs from a clean run's";
    }
    // An earlier file kept aside that cannot be deleted at the end stays, and the user is told.
    for (const auto& [file, contents] : result.destination) {
      EXPECT_TRUE(clean.destination.count(file) || shows(result, "Unable to delete B:" + file))
          << file << " is left over";
    }
    return;
  }
  ASSERT_EQ(result.exit_code, exit_code::failure);
  EXPECT_TRUE(says_what_failed(result));
  // Stopped before any change, or every change undone.
  EXPECT_EQ(result.destination, row.before);
}

std::string tail_of(const run_result& result) {
  std::ostringstream out;
  for (const std::string& entry : result.journal) out << "  " << entry << "\n";
  return out.str() + "screen:\n" + result.screen;
}

class fault_sweep : public ::testing::TestWithParam<sweep_case> {};

TEST_P(fault_sweep, every_failed_operation_leaves_a_promised_state) {
  const sweep_case& row = GetParam();
  const run_result clean = run(row, {});
  ASSERT_EQ(clean.exit_code, exit_code::success) << tail_of(clean);
  for (const fault_kind& fault : fault_kinds) {
    const int calls = calls_of(clean, fault);
    if (fault.what != operation::rename && fault.what != operation::remove) {
      EXPECT_GT(calls, 0) << "a clean run makes no " << fault.name;
    }
    for (int nth = 1; nth <= calls; ++nth) {
      const run_result result = run(row, {{fault.what, nth}});
      SCOPED_TRACE(std::string(fault.name) + " #" + std::to_string(nth) + " of " +
                   std::to_string(calls) + "\n" + tail_of(result));
      expect_a_promised_state(row, clean, fault, result);
    }
  }
}

// The recovery's own renames and deletes may fail too. The disk cannot then be put back as it
// was, but nothing of the user may be lost, and the run must still end as a failure.
TEST_P(fault_sweep, a_failing_recovery_loses_nothing_of_the_user) {
  const sweep_case& row = GetParam();
  const run_result clean = run(row, {});
  // The last file the run creates fails, so the recovery has everything to undo.
  const injected last_create{operation::create, calls_of(clean, kind_of(operation::create))};
  const run_result failed = run(row, {last_create});
  ASSERT_TRUE(shows(failed, "Error detected installing")) << tail_of(failed);
  for (const fault_kind& fault : {kind_of(operation::rename), kind_of(operation::remove)}) {
    for (int nth = 1; nth <= calls_of(failed, fault); ++nth) {
      const run_result result = run(row, {last_create, {fault.what, nth}});
      SCOPED_TRACE(std::string(fault.name) + " #" + std::to_string(nth) + "\n" + tail_of(result));
      EXPECT_EQ(result.exit_code, exit_code::failure);
      EXPECT_TRUE(says_what_failed(result));
      EXPECT_EQ(result.release, release_disk);
      EXPECT_EQ(result.bystander, bystander_disk);
      expect_nothing_of_the_user_lost(row, result);
    }
  }
}

// A run may be killed after any change it makes (or the machine stop): the next run onto the
// destination finds the record the run kept and puts the destination back as it was before, or,
// when the run was already keeping its changes, finishes keeping them.
TEST_P(fault_sweep, a_run_stopped_after_any_change_is_put_back_by_the_next) {
  const sweep_case& row = GetParam();
  const run_result clean = run(row, {});
  const int changes = static_cast<int>(
      std::count_if(clean.journal.begin(), clean.journal.end(), [](const std::string& entry) {
        return !entry.ends_with("failed") && !entry.ends_with("-> 0") &&
               (entry.starts_with("create ") || entry.starts_with("write ") ||
                entry.starts_with("rename ") || entry.starts_with("delete "));
      }));
  ASSERT_GT(changes, 0);
  for (int nth = 1; nth <= changes; ++nth) {
    SCOPED_TRACE("stopped after change " + std::to_string(nth) + " of " + std::to_string(changes));
    simulated_platform system;
    system.drive('A').files = release_disk;
    system.drive('B').files = row.before;
    for (const std::string& keys : row.keys) system.type_when_asked(keys);
    system.end_input();
    system.stop_after_changes(nth);
    simulated_machine machine;
    machine.attach_uart(0x3F8, 4);
    uart_ports ports(machine);
    EXPECT_THROW(run_installation(system, ports, row.words), simulated_stop);

    simulated_platform next;
    next.drive('A').files = release_disk;
    next.drive('B').files = system.drive('B').files;
    recover_interrupted_run(next, "B:");

    const files& after = next.drive('B').files;
    SCOPED_TRACE("the next run said:\n" + next.screen());
    EXPECT_TRUE(after == row.before || after == clean.destination)
        << "neither as before nor as after the installation";
    if (system.drive('B').files != after) {
      EXPECT_THAT(next.screen(), ::testing::HasSubstr("An installation onto B: was interrupted"));
    }
    EXPECT_EQ(next.drive('A').files, release_disk);
  }
}

// Between them: copies with and without a graphics driver, the AUTOEXEC back-up and a disk that
// has none, the back-ups of PE's files, a MOUSE.BAT and none, and the clash question answered.
INSTANTIATE_TEST_SUITE_P(
    table, fault_sweep,
    ::testing::Values(sweep_case{.name = "lotus_with_ibm_graphics_over_the_users_autoexec",
                                 .words = {"LOTUS"},
                                 .keys = {"y\r", "x"},
                                 .before = {{"AUTOEXEC.BAT", users_autoexec},
                                            {"NOTES.TXT", "mine"}}},
                      sweep_case{.name = "pe_over_the_users_profile_and_help",
                                 .words = {"PE"},
                                 .keys = {"\r", "\r", "x"},
                                 .before = {{"PE.PRO", "my profile"},
                                            {"PE.HLP", "my help"},
                                            {"AUTOEXEC.BAT", users_autoexec}}},
                      sweep_case{.name = "microsoft_beside_a_stale_autoexec_old",
                                 .words = {"MICROSOFT"},
                                 .keys = {"\r", "\r", "x"},
                                 .before = {{"AUTOEXEC.OLD", "stale"}}},
                      sweep_case{.name = "lotus_over_an_earlier_installation_deleting_autoexec_old",
                                 .words = {"LOTUS"},
                                 .keys = {"\r", "\r", "x", "2\r"},
                                 .before = {{"AUTOEXEC.BAT", "DATE\r\nTIME\r\nMOUSE LOTUS\x1A"},
                                            {"AUTOEXEC.OLD", users_autoexec},
                                            {"MOUSE.BAT", "an older one"},
                                            {"TALVORIN.COM", "an older driver"}}},
                      sweep_case{.name = "pe_beside_earlier_back_ups",
                                 .words = {"PE"},
                                 .keys = {"\r", "\r", "x"},
                                 .before = {{"PE.PRO", "my profile"},
                                            {"OLDPE.PRO", "an earlier back-up"},
                                            {"OLDPE.HLP", "an earlier help"}}}),
    [](const ::testing::TestParamInfo<sweep_case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace install
