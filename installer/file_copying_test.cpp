/*
 * Checks sizes, free space, copying and the renaming, restoring and deleting of destination files,
 * mostly on a simulated platform with a drive B: added to it. The copy tests put a file on the
 * source drive, make a destination_changes for B: and call copy_file, then compare the screen, the
 * messages and what the drive holds. Failures are planned with fail() before the call, by
 * operation and by which call of it is to fail. The journal of the simulated platform shows the
 * order of disk operations where that order matters. The plain whole-file copy also runs on the
 * host and image platforms.
 */
#include "installer/file_copying.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "installer/journal_record.h"
#include "tests/support/platform_simulated.h"
#include "tests/support/printed_param_name.h"
#include "tests/support/test_disks.h"

namespace install {
namespace {

using test_support::platform_kind;
using test_support::test_disks;
using ::testing::ElementsAre;

// Distinct bytes, so that a copy from the wrong place shows.
std::string release_file(std::size_t size) {
  // 251 is a prime, so 251 different bytes pass before the pattern repeats, and the pattern does
  // not line up with chunks of 512. The first three chunks begin with 0, 70 and 140, so chunks
  // swapped or written twice are noticed.
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

// 40000 bytes need 79 records, since 78 hold only 39936, and 79 x 512 = 40448. A size that is
// already a multiple, such as 1024, stays as it is, and an empty file gives 0 and no error code.
TEST(file_size, rounds_up_to_records_and_codes_what_is_wrong) {
  simulated_platform system;
  system.put_file("EMPTY.COM", "");
  system.put_file("M_LOTUS.COM", release_file(1000));
  system.put_file("M_WS.COM", release_file(1024));
  system.put_file("TALVORIN.COM", release_file(40000));

  EXPECT_EQ(file_size(system, "EMPTY.COM"), 0);
  EXPECT_EQ(file_size(system, "M_LOTUS.COM"), 1024);
  EXPECT_EQ(file_size(system, "M_WS.COM"), 1024);
  EXPECT_EQ(file_size(system, "TALVORIN.COM"), 40448);
  EXPECT_EQ(file_size(system, "MISSING.COM"), -2);
  EXPECT_EQ(file_size(system, "M_*.COM"), -1);
  EXPECT_EQ(file_size(system, "Q:M_LOTUS.COM"), -1);
}

TEST(free_space, multiplies_the_dos_figures_in_32_bits) {
  simulated_platform system;
  simulated_drive& b = system.add_drive('B');
  b.files["M_LOTUS.COM"] = release_file(1000);  // takes a whole 1024-byte cluster
  simulated_drive& c = system.add_drive('C');
  // 64 x 65535 x 512 = 2147450880 is only 32767 below the largest signed 32-bit number, so it must
  // come through exact and not capped.
  c.free_figures = disk_free_figures{64, 0xFFFF, 512};

  // The empty drive has 354 clusters of 1024 bytes free, 362496 bytes in all, and the file takes
  // one of them.
  EXPECT_EQ(free_space(system, 2), 362496 - 1024);
  EXPECT_EQ(free_space(system, 3), 2147450880);
  EXPECT_EQ(free_space(system, 4), -1);
}

// Entries 0 and 1 are the header; clusters 2 to 7 hold free, used (0x010), free, used (0x001),
// used (0x100), free. The pairs where only the other half of a shared byte is zero catch taking
// the wrong 12 bits. Cluster 8 is free but beyond the disk's six clusters.
const std::vector<std::uint8_t> allocation_table{
    0xF9, 0xFF, 0xFF,  // clusters 0, 1
    0x00, 0x00, 0x01,  // 2 free, 3 used
    0x00, 0x10, 0x00,  // 4 free, 5 used
    0x00, 0x01, 0x00,  // 6 used, 7 free
    0x00, 0x00, 0x00,  // 8, 9 (not on the disk)
};

TEST(free_space, counts_free_allocation_entries_under_dos_1_and_reselects_the_drive) {
  simulated_platform system;
  // Major version 0 is what sends free_space to the allocation table instead of disk_free.
  system.set_version({0, 0});
  system.add_drive('B').allocation = allocation_info{2, 512, 6, allocation_table};
  system.add_drive('C');  // no allocation table can be read

  // Clusters 2, 4 and 7 are free, each of 2 x 512 bytes. Cluster 4 reads the word 0x1000, whose
  // top four bits belong to cluster 5: unless they are masked off it would look used. Counting one
  // cluster too far would give 4 x 1024.
  EXPECT_EQ(free_space(system, 2), 3 * 1024);
  EXPECT_EQ(free_space(system, 3), -1);
  EXPECT_EQ(free_space(system, 4), -1);

  // Drive A: is selected again after a table was read, after one could not be read, and after a
  // drive that could not be selected at all.
  EXPECT_THAT(system.journal(), ElementsAre("select B:", "allocation table B:", "select A:",  //
                                            "select C:", "allocation table C: failed",
                                            "select A:", "select D: failed", "select A:"));
  EXPECT_EQ(system.current_drive(), 0);
}

class whole_copies : public ::testing::TestWithParam<platform_kind> {};

TEST_P(whole_copies, copy_every_byte_with_four_marks_over_an_existing_file) {
  // An empty file, one that ends inside a record, one that ends on a record's edge, and one too
  // long for a signed 16-bit length.
  for (const std::size_t size : {0, 1000, 1024, 40000}) {
    SCOPED_TRACE(size);
    test_disks disks(GetParam());
    disks.put('A', "M_LOTUS.COM", release_file(size));
    // Stored in lower case, so the copy has to replace a name that differs in case and not leave a
    // second file beside it. The count of one name at the end shows this.
    disks.put('B', "m_lotus.com", "an earlier installation's menus");
    const std::int32_t expected = file_size(disks.system(), "M_LOTUS.COM");

    destination_changes changes(disks.system(), "B:");

    EXPECT_TRUE(copy_file(changes, "M_LOTUS.COM", "M_LOTUS.COM", expected));

    // The marks come after opening, after reading, and before and after writing. Two spaces
    // precede "Completed": one ends the last mark, the other begins the message.
    EXPECT_EQ(disks.screen(), "Copying M_LOTUS.COM to drive B: . . . .  Completed\n");
    EXPECT_EQ(disks.names('B').size(), 3u)
        << "the earlier file is kept aside, and the record of the change, until the run ends";
    changes.keep();
    // An ASSERT, because the next line takes the first name from the list and needs one to be
    // there.
    ASSERT_EQ(disks.names('B').size(), 1u);
    EXPECT_EQ(disks.contents('B', disks.names('B')[0]), release_file(size));
  }
}

INSTANTIATE_TEST_SUITE_P(every, whole_copies,
                         ::testing::Values(platform_kind::simulated, platform_kind::host,
                                           platform_kind::image),
                         test_support::kind_name);

TEST(copy_file, whole_file_reads_accept_up_to_511_bytes_short_of_the_expected_size) {
  const struct {
    std::size_t actual;
    bool accepted;
  } cases[] = {{1536, true}, {2048, true}, {1535, false}, {2049, false}};
  // With 2048 expected, 1535 is refused because 1535 + 512 = 2047 is below 2048. 2049 is refused
  // as too long, which can be seen because the buffer holds 2560 bytes.
  for (const auto& row : cases) {
    SCOPED_TRACE(row.actual);
    simulated_platform system;
    system.add_drive('B');
    system.put_file("PE.PRO", release_file(row.actual));

    destination_changes changes(system, "B:");

    EXPECT_EQ(copy_file(changes, "PE.PRO", "PE.PRO", 2048), row.accepted);

    EXPECT_EQ(system.messages(),
              row.accepted ? " Completed\n" : "\nInvalid file PE.PRO on Corvane Disk\n");
    // The length is checked before anything is staged, so a refused file never appears on B:.
    EXPECT_EQ(system.file("B:PE.PRO").has_value(), row.accepted) << "created only when sound";
  }
}

TEST(copy_file, copies_in_chunks_of_512_when_the_whole_file_does_not_fit_in_memory) {
  simulated_platform system;
  system.add_drive('B');
  system.put_file("M_LOTUS.COM", release_file(1300));
  // Makes the request for 1536 + 512 = 2048 bytes fail, while the second one, for 512, succeeds.
  system.fail(operation::allocate, 1);
  destination_changes changes(system, "B:");

  EXPECT_TRUE(copy_file(changes, "M_LOTUS.COM", "M_LOTUS.COM", 1536));

  // Six marks: one after opening, one before the first chunk, one for each of the three chunks and
  // one at the end.
  EXPECT_EQ(system.screen(), "Copying M_LOTUS.COM to drive B: . . . . . .  Completed\n");
  EXPECT_EQ(system.file("B:M_LOTUS.COM"), release_file(1300));
  // The copy itself, apart from the record of the change that the platform keeps beside it.
  std::vector<std::string> copying;
  std::copy_if(system.journal().begin(), system.journal().end(), std::back_inserter(copying),
               [](const std::string& entry) {
                 return entry.find("INST0000.JN") == std::string::npos &&
                        !entry.starts_with("open B:") && !entry.starts_with("read B:") &&
                        entry != "close B:INST0001.NEW";
               });
  // The source is closed only after the read that returns 0, and the new file gets its real name
  // last, when all its bytes are written. A chunk of 276 does not end the copy by itself.
  EXPECT_THAT(copying,
              ElementsAre("open A:M_LOTUS.COM", "allocate 2048 failed", "allocate 512",
                          "create B:INST0001.NEW",                                             //
                          "read A:M_LOTUS.COM 512 -> 512", "write B:INST0001.NEW 512 -> 512",  //
                          "read A:M_LOTUS.COM 512 -> 512", "write B:INST0001.NEW 512 -> 512",  //
                          "read A:M_LOTUS.COM 512 -> 276", "write B:INST0001.NEW 276 -> 276",  //
                          "read A:M_LOTUS.COM 512 -> 0",                                       //
                          "close A:M_LOTUS.COM", "rename B:INST0001.NEW M_LOTUS.COM"));
}

// The size of the record of changes that the destination holds while the first file is written.
const auto first_record =
    static_cast<std::uint32_t>(record_text(std::vector<std::string>{"NEW INST0001.NEW"}).size());

// One planned failure and what the user should see of it. A wrong number of marks means that the
// copy gave up at another step than intended.
struct failure_case {
  const char* what;
  std::function<void(simulated_platform&)> arrange;
  int marks;  // progress marks before the message
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name where it would
// otherwise print raw bytes.
void PrintTo(const failure_case& row, std::ostream* out) { *out << row.what; }

class copy_failures : public ::testing::TestWithParam<failure_case> {};

TEST_P(copy_failures, report_once_and_give_up) {
  const failure_case& row = GetParam();
  simulated_platform system;
  system.add_drive('B');
  system.put_file("M_LOTUS.COM", release_file(1300));
  system.drive('B').files["M_LOTUS.COM"] = "an earlier installation's";
  // Runs when the drives are filled but before destination_changes is made, so a capacity set here
  // has to allow for the earlier file and for the record of changes.
  row.arrange(system);
  destination_changes changes(system, "B:");

  EXPECT_FALSE(copy_file(changes, "M_LOTUS.COM", "M_LOTUS.COM", 1536));

  // The whole drive is compared, so a staged file, a record of changes or a renamed earlier file
  // left behind would fail the test.
  EXPECT_EQ(system.drive('B').files,
            (std::map<std::string, std::string>{{"M_LOTUS.COM", "an earlier installation's"}}))
      << "the destination is as it was, with no temporary file left";

  std::string marks;
  for (int i = 0; i < row.marks; ++i) marks += ". ";
  // Messages leave out the marks and the "Copying" line, so this shows that the failure was
  // reported exactly once.
  EXPECT_EQ(system.messages(), row.message);
  EXPECT_EQ(system.screen(), "Copying M_LOTUS.COM to drive B: " + marks + row.message);
}

INSTANTIATE_TEST_SUITE_P(
    table, copy_failures,
    ::testing::Values(
        failure_case{"source missing", [](simulated_platform& s) { s.drive('A').files.clear(); }, 1,
                     "\nCorvane disk not in default drive\n"},
        failure_case{"no memory at all",
                     [](simulated_platform& s) {
                       // Both requests must fail, the one for the whole file and the one for a
                       // single chunk.
                       s.fail(operation::allocate, 1);
                       s.fail(operation::allocate, 2);
                     },
                     1, "\nInsufficient Memory for installation\n"},
        failure_case{"the one read fails",
                     [](simulated_platform& s) { s.fail(operation::read, 1); }, 1,
                     "\nError reading M_LOTUS.COM from Corvane Disk\n"},
        failure_case{"a chunk read fails",
                     [](simulated_platform& s) {
                       // The failed allocation switches to chunks. The first chunk is copied and
                       // the second read fails, giving marks for opening, starting, one chunk and
                       // the end.
                       s.fail(operation::allocate, 1);
                       s.fail(operation::read, 2);
                     },
                     4, "\nError reading M_LOTUS.COM from Corvane disk\n"},
        failure_case{"destination not created",
                     [](simulated_platform& s) { s.fail(operation::create, 1, "B:INST0001.NEW"); },
                     2, "\nUnable to create M_LOTUS.COM on drive B:\n"},
        failure_case{"the write fails",
                     [](simulated_platform& s) { s.fail(operation::write, 1, "B:INST0001.NEW"); },
                     4, "\nError writing M_LOTUS.COM on drive B:\n"},
        failure_case{"disk full at the first write",
                     // Room for the earlier file and the record of the change, none for more.
                     [](simulated_platform& s) { s.drive('B').capacity = 25 + first_record; }, 4,
                     "\nNot enough room on drive B:\n"},
        failure_case{"disk full in the second chunk",
                     [](simulated_platform& s) {
                       s.fail(operation::allocate, 1);
                       // The earlier file takes 25 bytes and the record its own size, which leaves
                       // 700 for the copy. The first 512 bytes fit, but two chunks would need
                       // 1024.
                       s.drive('B').capacity = 700 + 25 + first_record;
                     },
                     4, "\nNot enough room on drive B:\n"},
        failure_case{"closing the destination fails",
                     [](simulated_platform& s) { s.fail(operation::close, 1, "B:INST0001.NEW"); },
                     4, "\nUnable to create M_LOTUS.COM on drive B:\n"},
        failure_case{"a folder in the way",
                     [](simulated_platform& s) { s.fail(operation::rename, 1); }, 4,
                     "\nUnable to create M_LOTUS.COM on drive B:\n"}),
    test_support::printed_param_name());

// The calls build on one another. The rename onto AUTOEXEC.OLD must be refused while that file is
// there, so its deletion comes later, and the restore takes back the first rename.
TEST(destination_files, rename_restore_and_delete_report_only_what_happened) {
  simulated_platform system;
  system.add_drive('B').files = {
      {"PE.PRO", "profile"}, {"AUTOEXEC.BAT", "x"}, {"AUTOEXEC.OLD", "y"}};

  EXPECT_TRUE(rename_on_destination(system, "B:", "PE.PRO", "OLDPE.PRO"));
  EXPECT_FALSE(rename_on_destination(system, "B:", "PE.HLP", "OLDPE.HLP"));
  EXPECT_FALSE(rename_on_destination(system, "B:", "AUTOEXEC.BAT", "AUTOEXEC.OLD"));
  EXPECT_TRUE(delete_on_destination(system, "B:", "AUTOEXEC.OLD"));
  EXPECT_FALSE(delete_on_destination(system, "B:", "MOUSE.BAT"));
  restore_on_destination(system, "B:", "OLDPE.PRO", "PE.PRO");
  restore_on_destination(system, "B:", "OLDPE.HLP", "PE.HLP");

  // Seven calls but three lines: the refused renames, the deletion of a missing file and the
  // restore of a missing one print nothing.
  EXPECT_EQ(system.messages(),
            "B:PE.PRO renamed to OLDPE.PRO\n"
            "B:AUTOEXEC.OLD deleted\n"
            "B:OLDPE.PRO restored to PE.PRO\n");
  EXPECT_EQ(system.file("B:PE.PRO"), "profile");
  // PE.PRO under its first name and AUTOEXEC.BAT, which the refused rename left alone.
  EXPECT_EQ(system.drive('B').files.size(), 2u);
}

}  // namespace
}  // namespace install
