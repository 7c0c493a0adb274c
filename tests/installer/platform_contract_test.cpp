/*
 * Puts files on test drives through disks and checks what the platform under test makes of them:
 * names, creation, renaming, deletion, record counts, offsets and drive selection. Each test gets
 * a fresh fixture, sets it up through disks, acts through system, and checks with read_all or the
 * names the disk lists. The bodies are instantiated for three platform kinds at the end, so an
 * expectation has to hold for each kind that does not skip the test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_disks.h"

namespace install {
namespace {

using test_support::platform_kind;
using test_support::test_disks;
using ::testing::ElementsAre;

// What the installer relies on from every platform, run over the simulated one, the host with
// folders as drives and the host with disk images as drives.
class platform_contract : public ::testing::TestWithParam<platform_kind> {
 protected:
  test_disks disks{GetParam()};
  // Must stay declared after disks: members are initialized in declaration order and this one is
  // taken from disks.
  platform& system = disks.system();

  // Makes a single read of up to 4096 bytes, so a longer file would come back cut. None means that
  // the open or the read failed; an empty file gives an empty string.
  std::optional<std::string> read_all(std::string_view name) {
    auto file = system.open_file(name);
    if (!file) return std::nullopt;
    std::string buffer(4096, '\0');
    const auto count = file->read(buffer);
    if (!count) return std::nullopt;
    buffer.resize(*count);
    return buffer;
  }

  bool write_new(std::string_view name, const std::string& contents) {
    auto file = system.create_file(name);
    if (!file) return false;
    const auto stored = file->write(contents);
    // The close comes first in the condition, so it happens even after a short write. A failed
    // write leaves no count, which never equals a size.
    return file->close() && stored == contents.size();
  }
};

TEST_P(platform_contract, names_match_without_regard_to_case) {
  disks.put('B', "Autoexec.Bat", "DATE\r\n");
  disks.put('A', "m_lotus.com", std::string(600, 'x'));

  EXPECT_EQ(read_all("b:AUTOEXEC.BAT"), "DATE\r\n");
  EXPECT_EQ(read_all("B:autoexec.bat"), "DATE\r\n");
  EXPECT_EQ(read_all("M_LOTUS.COM"), std::string(600, 'x')) << "no drive: the default drive";
  // 600 bytes fill one record of 512 and put the other 88 in a second.
  EXPECT_EQ(system.count_records("M_Lotus.Com").records, 2u);
  EXPECT_FALSE(read_all("B:M_LOTUS.COM")) << "another drive's file";
}

TEST_P(platform_contract, create_makes_new_files_only_and_never_touches_one_there_already) {
  disks.put('B', "mouse.bat", "the old contents");

  EXPECT_FALSE(system.create_file("B:MOUSE.BAT"));
  ASSERT_TRUE(write_new("B:AUTOEXEC.BAT", "new"));

  EXPECT_EQ(read_all("B:MOUSE.BAT"), "the old contents");
  EXPECT_EQ(read_all("B:AUTOEXEC.BAT"), "new");
  // Two names show that the refused create left no second entry beside mouse.bat, as a
  // case-sensitive file system would allow.
  EXPECT_EQ(disks.names('B').size(), 2u);
}

TEST_P(platform_contract, names_its_entries_and_tells_folders_apart) {
  disks.put('B', "Mouse.Bat", "x");

  EXPECT_EQ(system.entries_named("B:MOUSE.BAT"), disks.names('B')) << "as stored";
  // Two empty lists would also pass the comparison above.
  ASSERT_EQ(disks.names('B').size(), 1u);
  EXPECT_THAT(system.entries_named("B:AUTOEXEC.BAT"), ElementsAre());
  EXPECT_THAT(system.entries_named("Q:MOUSE.BAT"), ElementsAre());
  EXPECT_TRUE(system.same_folder("B:", "b:"));
  EXPECT_TRUE(system.same_folder("A:", "A:"));
  EXPECT_FALSE(system.same_folder("A:", "B:"));
  EXPECT_FALSE(system.same_folder("Q:", "Q:")) << "no such drive";
}

TEST_P(platform_contract, rename_never_replaces_and_needs_the_old_file) {
  disks.put('B', "AUTOEXEC.BAT", "new");
  disks.put('B', "autoexec.old", "old");

  // The new name carries no drive; the file stays on the old name's drive, as reading
  // B:AUTOEXEC.OLD below shows.
  EXPECT_FALSE(system.rename_file("B:AUTOEXEC.BAT", "AUTOEXEC.OLD")) << "onto an existing file";
  EXPECT_FALSE(system.rename_file("B:PE.PRO", "OLDPE.PRO")) << "no such file";
  EXPECT_EQ(read_all("B:AUTOEXEC.BAT"), "new");
  EXPECT_EQ(read_all("B:AUTOEXEC.OLD"), "old");

  ASSERT_TRUE(system.delete_file("B:AUTOEXEC.OLD"));
  EXPECT_TRUE(system.rename_file("B:autoexec.bat", "AUTOEXEC.OLD"));
  EXPECT_EQ(read_all("B:AUTOEXEC.OLD"), "new");
  EXPECT_FALSE(read_all("B:AUTOEXEC.BAT"));
}

// A folder is reached as a folder and never moved, deleted or written over as a file.
TEST_P(platform_contract, leaves_a_folder_where_it_is_and_reaches_inside_it) {
  if (!disks.put_folder('B', "SUB")) GTEST_SKIP() << "the simulated disks hold no folders";
  disks.put('B', "MOUSE.BAT", "x");

  EXPECT_FALSE(system.rename_file("B:SUB", "OTHER"));
  EXPECT_FALSE(system.rename_file("B:MOUSE.BAT", "sub")) << "onto the folder's name";
  EXPECT_FALSE(system.delete_file("B:SUB"));
  EXPECT_FALSE(system.create_file("B:SUB"));
  // A folder is no file to count, yet entries_named still lists it, so its name shows as taken.
  EXPECT_EQ(system.count_records("B:SUB").status, name_status::not_found);
  EXPECT_EQ(system.entries_named("B:sub").size(), 1u);
  EXPECT_EQ(read_all("B:sub\\INSIDE.TXT"), "inside");
  ASSERT_TRUE(write_new("B:\\SUB\\NEW.BAT", "new"));
  EXPECT_EQ(read_all("B:SUB\\new.bat"), "new");
  EXPECT_TRUE(system.same_folder("B:SUB\\", "b:sub\\"));
  EXPECT_FALSE(system.same_folder("B:SUB\\", "B:"));
  EXPECT_EQ(read_all("B:MOUSE.BAT"), "x");
}

TEST_P(platform_contract, delete_tells_whether_a_file_was_there) {
  disks.put('B', "Pe.Pro", "x");

  EXPECT_TRUE(system.delete_file("B:PE.PRO"));
  EXPECT_FALSE(system.delete_file("B:PE.PRO"));
  EXPECT_TRUE(disks.names('B').empty());
}

TEST_P(platform_contract, counts_whole_records_of_512_bytes) {
  // Sizes round up to whole records: 40000 bytes fill 78 records (39936 bytes) and the last 64
  // need a 79th.
  const struct {
    std::size_t bytes;
    std::uint32_t records;
  } cases[] = {{0, 0}, {1, 1}, {512, 1}, {513, 2}, {40000, 79}};
  for (const auto& row : cases) {
    disks.put('A', "FILE.BIN", std::string(row.bytes, 'r'));
    const record_count counted = system.count_records("FILE.BIN");
    EXPECT_EQ(counted.status, name_status::found) << row.bytes;
    EXPECT_EQ(counted.records, row.records) << row.bytes;
  }
}

TEST_P(platform_contract, tells_a_missing_file_from_a_name_dos_would_not_take) {
  // Wildcards and a drive that does not exist make a name bad; a plain name on an existing drive
  // is only not found. Opening fails alike for both, so the status is what tells them apart.
  const struct {
    const char* name;
    name_status status;
  } cases[] = {
      {"MISSING.COM", name_status::not_found},  {"B:MISSING.COM", name_status::not_found},
      {"*.COM", name_status::bad_name},         {"M_LOTUS.CO?", name_status::bad_name},
      {"Q:M_LOTUS.COM", name_status::bad_name},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(system.count_records(row.name).status, row.status) << row.name;
    EXPECT_FALSE(system.open_file(row.name)) << row.name;
  }
  EXPECT_FALSE(system.create_file("Q:NEW.BAT"));
}

TEST_P(platform_contract, reads_from_an_offset_and_stops_at_the_end) {
  disks.put('A', "M_LOTUS.COM", "0123456789");
  auto file = system.open_file("M_LOTUS.COM");
  ASSERT_TRUE(file);
  std::string buffer(4, '\0');

  ASSERT_TRUE(file->seek(8));
  // Offset 8 of 10 bytes leaves 2, fewer than the 4 the buffer has room for. The next read gives 0
  // for the end, which is distinct from none for a failure.
  EXPECT_EQ(file->read(buffer), 2u);
  EXPECT_EQ(buffer.substr(0, 2), "89");
  EXPECT_EQ(file->read(buffer), 0u);
  EXPECT_TRUE(file->close());
  EXPECT_FALSE(file->close()) << "closed once only";
  EXPECT_EQ(file->read(buffer), std::nullopt) << "nothing read through a closed file";
}

TEST_P(platform_contract, only_existing_drives_report_free_space_and_can_be_selected) {
  // Free space counts drives from 1 for A:, while selecting counts from 0, so 2 means B: here and
  // C: below.
  EXPECT_TRUE(system.disk_free(2)) << "B:";
  EXPECT_FALSE(system.disk_free(3)) << "C: is not there";
  EXPECT_EQ(system.current_drive(), 0);
  EXPECT_FALSE(system.select_drive(2));
  EXPECT_EQ(system.current_drive(), 0);
  ASSERT_TRUE(system.select_drive(1));
  disks.put('B', "ON_B.TXT", "b");
  EXPECT_EQ(read_all("ON_B.TXT"), "b") << "names without a drive follow the current drive";
}

// A further platform kind is held to this contract once it is listed here; kind_name supplies the
// suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(every, platform_contract,
                         ::testing::Values(platform_kind::simulated, platform_kind::host,
                                           platform_kind::image),
                         test_support::kind_name);

}  // namespace
}  // namespace install
