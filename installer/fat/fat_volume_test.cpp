// The volume's changes judged by others: every image written here passes fsck.fat -n, and mtools
// reads back from it what was meant. Images made and filled by mtools and mkfs.fat are read.

#include "installer/fat/fat_volume.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/fat/empty_floppy.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_images.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using test_support::check_file_system;
using test_support::mcopy_in;
using test_support::mdir_names;
using test_support::mtype;
using test_support::run_mtools;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Bytes that text handling would spoil: an end-of-file mark, CR LF, NULs and high bytes.
std::string binary_contents(std::size_t size) {
  // Six byte values repeat, picked by index, so the NUL inside the literal is read like the others
  // instead of ending it. The hex escape stops before M, which is no hex digit. A copy starting at
  // byte 100 begins with 0xFF (100 % 6 = 4) and not with 0x1A, so contents shifted by that much
  // differ from the first byte.
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>("\x1A\r\n\0\xFFM"[i % 6]);
  return bytes;
}

// Keeps the order of the entries, on which the ElementsAre checks depend.
std::vector<std::string> names_of(const std::vector<fat_entry>& entries) {
  std::vector<std::string> names;
  for (const fat_entry& entry : entries) names.push_back(entry.name);
  return names;
}

// GoogleTest builds a new fixture for each test, so each one has its own B.IMG in its own
// temporary folder. open() takes the file into memory and later changes stay there: save() has to
// come before expect_clean(), mtype or mdir_names, which look at the file and not at the volume.
class fat_volume_test : public ::testing::Test {
 protected:
  // The image file as it is now, opened as a volume.
  fat_volume open() {
    std::string problem;
    std::optional<fat_volume> volume = fat_volume::open(test_support::read_image(path), problem);
    EXPECT_TRUE(volume) << problem;
    // The ASSERT macros need a function returning void, so a failed open is only recorded and the
    // test runs on. An empty 360 KB volume then takes the place of the missing one, as an empty
    // optional must not be dereferenced.
    return volume ? std::move(*volume) : *fat_volume::open(*empty_floppy_image(360), problem);
  }
  // Puts the volume's image in the file, for the tools to judge.
  void save(const fat_volume& volume) { test_support::write_image(path, volume.image()); }
  void expect_clean() {
    const test_support::check_report check = check_file_system(path);
    EXPECT_TRUE(check.clean) << check.text;
  }

  test_support::temporary_folder folder;
  // Has to be declared after folder: members are initialised in order of declaration, and this one
  // asks folder for its path.
  fs::path path = folder.path() / "B.IMG";
};

TEST_F(fat_volume_test, writes_reads_and_replaces_files_in_the_root_and_in_folders) {
  test_support::format_image(path, 1440);
  run_mtools("mmd", path, {"::DOS"});
  fat_volume volume = open();
  const std::string program = binary_contents(5000);

  ASSERT_EQ(volume.make_folder("MENUS"), fat_status::done);
  ASSERT_EQ(volume.write("m_lotus.com", program), fat_status::done);
  ASSERT_EQ(volume.write("MOUSE.BAT", "old"), fat_status::done);
  // The same name in another case replaces the file written just before. The listings below show
  // one MOUSE.BAT, still ahead of EMPTY, and its contents grow from 3 to 5 bytes.
  ASSERT_EQ(volume.write("Mouse.Bat", "new\r\n"), fat_status::done);
  ASSERT_EQ(volume.write("EMPTY", ""), fat_status::done);
  ASSERT_EQ(volume.write("dos\\KEEP.TXT", "in a folder mtools made"), fat_status::done);
  // A leading separator and both kinds of separator in one path are accepted. The 4900 bytes
  // differ from M_LOTUS.COM in length and in their first byte, so the two files cannot be
  // confused.
  ASSERT_EQ(volume.write("\\MENUS/M_WS.COM", program.substr(100)), fat_status::done);
  save(volume);

  expect_clean();
  EXPECT_EQ(mtype(path, "M_LOTUS.COM"), program);
  EXPECT_EQ(mtype(path, "MOUSE.BAT"), "new\r\n");
  EXPECT_EQ(mtype(path, "DOS/KEEP.TXT"), "in a folder mtools made");
  EXPECT_EQ(mtype(path, "MENUS/M_WS.COM"), program.substr(100));
  EXPECT_THAT(mdir_names(path), ElementsAre("DOS", "MENUS", "M_LOTUS.COM", "MOUSE.BAT", "EMPTY"));
  EXPECT_EQ(volume.read("M_Lotus.COM"), program);
  // An optional without a value is not equal to "", so this tells an empty file from a missing
  // one.
  EXPECT_EQ(volume.read("empty"), "");
  EXPECT_THAT(names_of(*volume.list("")),
              ElementsAre("DOS", "MENUS", "M_LOTUS.COM", "MOUSE.BAT", "EMPTY"));
  EXPECT_THAT(names_of(*volume.list("menus\\")), ElementsAre("M_WS.COM"));
  EXPECT_EQ(volume.find("m_lotus.com").entry.size, 5000u);
  EXPECT_TRUE(volume.find("DOS").entry.folder);
  // Two results without a value would compare equal, so this also fails when neither folder is
  // found.
  EXPECT_NE(volume.folder_cluster("DOS"), volume.folder_cluster("MENUS"));
  EXPECT_EQ(volume.folder_cluster(""), 0u);
  EXPECT_FALSE(volume.folder_cluster("MOUSE.BAT"));
  EXPECT_EQ(volume.damage(), "");
}

TEST_F(fat_volume_test, finds_what_others_put_there_and_takes_long_names_along) {
  test_support::format_image(path, 720);
  mcopy_in(path, "AUTOEXEC.BAT", "PATH C:\\\r\n");
  mcopy_in(path, "IO.SYS", "system");
  run_mtools("mattrib", path, {"+h", "+s", "::IO.SYS"});
  // With long names on, mtools stores this one as MY-NOT~1.TEX and its long name beside it.
  std::vector<std::string> long_names = test_support::mtools_environment();
  // Only this copy of the environment loses the setting, and only the mcopy call below is given
  // the copy.
  std::erase(long_names, "MTOOLS_NO_VFAT=1");
  ASSERT_TRUE(test_support::run_child("mcopy", {"-i", path.string(), "-", "::my-notes.text"},
                                      long_names, "notes")
                  .succeeded());
  fat_volume volume = open();

  EXPECT_EQ(volume.read("autoexec.bat"), "PATH C:\\\r\n");
  // The hidden and system attributes set above must not keep the entry from being found, nor from
  // being removed further down.
  EXPECT_EQ(volume.find("IO.SYS").entry.size, 6u);
  EXPECT_EQ(volume.read("MY-NOT~1.TEX"), "notes");
  // A long name is tied to its short entry by a checksum of the short name. Its entries must go
  // when the short name changes, or they would be left without an owner for fsck.fat to find.
  ASSERT_EQ(volume.rename("my-not~1.tex", "NOTES.TXT"), fat_status::done);
  ASSERT_EQ(volume.remove("IO.SYS"), fat_status::done);
  save(volume);

  expect_clean();
  EXPECT_THAT(mdir_names(path), ElementsAre("AUTOEXEC.BAT", "NOTES.TXT"));
  EXPECT_EQ(mtype(path, "NOTES.TXT"), "notes");
}

TEST_F(fat_volume_test, a_folder_grows_by_a_cluster_when_its_entries_are_used_up) {
  test_support::write_image(path, *empty_floppy_image(360));
  fat_volume volume = open();
  ASSERT_EQ(volume.make_folder("SUB"), fat_status::done);
  // Taken after SUB was made, so the folder's first cluster is not part of the difference checked
  // below.
  const std::uint32_t free_before = volume.free_clusters();
  // A cluster of 1024 bytes holds 32 entries, two of them "." and "..".
  std::vector<std::string> expected;
  // The first 30 files fill the 32 entries of SUB's first cluster, and F30.TXT makes it grow. All
  // 42 entries fit in the 64 of two clusters, so it grows once. Each file is shorter than 1024
  // bytes and takes one cluster: 40 + 1 = 41.
  for (int i = 0; i < 40; ++i) {
    expected.push_back("F" + std::to_string(i) + ".TXT");
    ASSERT_EQ(volume.write("SUB\\" + expected.back(), expected.back()), fat_status::done) << i;
  }
  save(volume);

  expect_clean();
  EXPECT_EQ(volume.free_clusters(), free_before - 41) << "40 files and one more cluster of SUB";
  // Order matters here: entries in the second cluster must follow those of the first, in the order
  // of writing.
  EXPECT_EQ(mdir_names(path, "SUB"), expected);
  EXPECT_EQ(mtype(path, "SUB/F39.TXT"), "F39.TXT");
}

TEST_F(fat_volume_test, renames_and_deletes_files_but_never_over_another_entry) {
  test_support::format_image(path, 360);
  mcopy_in(path, "AUTOEXEC.BAT", "mine");
  mcopy_in(path, "AUTOEXEC.OLD", "older");
  run_mtools("mmd", path, {"::SUB"});
  mcopy_in(path, "SUB/INSIDE.TXT", "inside");
  fat_volume volume = open();
  const std::vector<std::uint8_t> before = volume.image();

  // The calls run while the table is being built, one after another, and the loop below only
  // compares their results. Since each must be refused, no row depends on what an earlier one did.
  const struct {
    const char* what;
    fat_status status;
    fat_status expected;
  } refused[] = {
      {"onto a file", volume.rename("autoexec.bat", "AUTOEXEC.OLD"), fat_status::exists},
      {"onto a folder", volume.rename("AUTOEXEC.BAT", "SUB"), fat_status::exists},
      {"a missing file", volume.rename("PE.PRO", "OLDPE.PRO"), fat_status::not_found},
      {"in a missing folder", volume.rename("NONE\\PE.PRO", "X"), fat_status::no_folder},
      {"a folder deleted", volume.remove("SUB"), fat_status::is_folder},
      {"a missing file deleted", volume.remove("PE.PRO"), fat_status::not_found},
      {"a folder written over", volume.write("SUB", "x"), fat_status::is_folder},
      {"a folder made twice", volume.make_folder("sub"), fat_status::exists},
      {"a file read as a folder", volume.write("AUTOEXEC.BAT\\X", "x"), fat_status::no_folder},
  };
  for (const auto& row : refused) EXPECT_EQ(row.status, row.expected) << row.what;
  EXPECT_TRUE(volume.image() == before) << "a refused change changed the image";

  // Deleting the old file frees its name, so the rename refused as "onto a file" above now
  // succeeds.
  ASSERT_EQ(volume.remove("autoexec.old"), fat_status::done);
  ASSERT_EQ(volume.rename("AUTOEXEC.BAT", "autoexec.old"), fat_status::done);
  // Only the folder's own entry gets a new name; INSIDE.TXT must still be reached through it.
  ASSERT_EQ(volume.rename("SUB", "FOLDER"), fat_status::done);
  save(volume);

  expect_clean();
  EXPECT_THAT(mdir_names(path), ElementsAre("AUTOEXEC.OLD", "FOLDER"));
  EXPECT_EQ(mtype(path, "AUTOEXEC.OLD"), "mine");
  EXPECT_EQ(mtype(path, "FOLDER/INSIDE.TXT"), "inside");
}

TEST_F(fat_volume_test, refuses_names_that_are_not_dos_names_and_changes_nothing) {
  test_support::write_image(path, *empty_floppy_image(360));
  fat_volume volume = open();
  // The file has to exist so that the renames below can fail only because of the new name.
  ASSERT_EQ(volume.write("KEEP.TXT", "kept"), fat_status::done);
  const std::vector<std::uint8_t> before = volume.image();

  // The first two name the root folder, which is no entry to write or delete. In the others one
  // part breaks the DOS form: 11 characters before the dot, 4 after it, nothing on one side of it,
  // a second dot, a space or a wildcard. One such part spoils a longer path too, as in the one
  // that starts with "..".
  for (const char* name :
       {"", "\\", "*.BAT", "MOUSE.?AT", "B:MOUSE.BAT", "TOOLONGNAME.BAT", "MOUSE.BATX", "MOUSE.",
        ".BAT", "A.B.C", "MY FILE.BAT", "..", "..\\KEEP.TXT", "A+B.BAT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(volume.write(name, "x"), fat_status::bad_name);
    EXPECT_EQ(volume.rename("KEEP.TXT", name), fat_status::bad_name);
    EXPECT_EQ(volume.remove(name), fat_status::bad_name);
    EXPECT_EQ(volume.make_folder(name), fat_status::bad_name);
    EXPECT_FALSE(volume.read(name));
  }
  EXPECT_TRUE(volume.image() == before);
}

TEST_F(fat_volume_test, a_write_the_disk_has_no_room_for_changes_nothing) {
  test_support::write_image(path, *empty_floppy_image(160));
  fat_volume volume = open();
  ASSERT_EQ(volume.write("SMALL.TXT", "small"), fat_status::done);
  // Clusters on this disk are 512 bytes. The product is 64 bits wide like the result of room_for.
  const std::uint64_t free = std::uint64_t{volume.free_clusters()} * 512;
  EXPECT_EQ(volume.room_for("NEW.BIN"), free);
  EXPECT_EQ(volume.room_for("small.txt"), free + 512) << "a replacement may take its own cluster";
  const std::vector<std::uint8_t> before = volume.image();

  // One byte more than the free clusters hold needs another cluster. The replacement in the next
  // line may use the cluster of SMALL.TXT as well, so its limit lies 512 bytes higher and 513 is
  // the first size refused.
  EXPECT_EQ(volume.write("BIG.BIN", std::string(free + 1, 'b')), fat_status::disk_full);
  EXPECT_EQ(volume.write("SMALL.TXT", std::string(free + 513, 'b')), fat_status::disk_full);
  EXPECT_TRUE(volume.image() == before);

  ASSERT_EQ(volume.write("SMALL.TXT", std::string(free + 512, 'e')), fat_status::done);
  EXPECT_EQ(volume.free_clusters(), 0u);
  EXPECT_EQ(volume.room_for("OTHER.BIN"), 0u);
  // The root folder still has free entries, but a new folder needs a cluster for its own entries,
  // hence disk_full and not folder_full.
  EXPECT_EQ(volume.make_folder("SUB"), fat_status::disk_full);
  save(volume);
  expect_clean();
  EXPECT_EQ(mtype(path, "SMALL.TXT"), std::string(free + 512, 'e'));
}

// DOS cannot make a file then, which is not the same failure as a disk without room.
TEST_F(fat_volume_test, a_full_root_folder_refuses_a_new_entry_but_takes_a_replacement) {
  test_support::format_image(path, 160);
  constexpr int root_entries_of_160_kb = 64;
  for (int i = 0; i < root_entries_of_160_kb; ++i) {
    mcopy_in(path, "F" + std::to_string(i) + ".TXT", "x");
  }
  fat_volume volume = open();

  // The 64 files leave plenty of clusters free, but the root folder has a fixed size on FAT12 and
  // FAT16 and cannot grow as SUB does above. room_for therefore answers 0 as well.
  EXPECT_EQ(volume.write("MOUSE.BAT", "M_LOTUS\r\n"), fat_status::folder_full);
  EXPECT_EQ(volume.room_for("MOUSE.BAT"), 0u);
  EXPECT_EQ(volume.make_folder("SUB"), fat_status::folder_full);
  // A replacement reuses the entry that F0.TXT already has, so the full folder does not stand in
  // its way.
  ASSERT_EQ(volume.write("F0.TXT", "replaced"), fat_status::done);
  save(volume);
  expect_clean();
  EXPECT_EQ(mtype(path, "F0.TXT"), "replaced");
}

TEST_F(fat_volume_test, works_on_fat16_as_mkfs_fat_makes_it) {
  // /usr/sbin is often not in the search path of an ordinary user, so the full path is tried
  // first.
  const std::string mkfs = fs::exists("/usr/sbin/mkfs.fat") ? "/usr/sbin/mkfs.fat" : "mkfs.fat";
  // One sector per cluster gives a 2880 KB image more than the 4084 clusters at which FAT12 ends.
  // With -C the tool creates the file itself, so no image is put at this path first.
  const test_support::child_run made =
      test_support::run_child(mkfs, {"-F", "16", "-s", "1", "-C", path.string(), "2880"}, {});
  ASSERT_TRUE(made.succeeded()) << made.errors;
  fat_volume volume = open();
  ASSERT_EQ(volume.layout().fat_bits(), 16);
  // Larger than 65535, so the size needs more than the low 16 bits of its field. At 512 bytes a
  // cluster it takes 137 clusters (136 hold 69632 bytes), the figure used at the end.
  const std::string program = binary_contents(70000);

  ASSERT_EQ(volume.write("M_LOTUS.COM", program), fat_status::done);
  ASSERT_EQ(volume.make_folder("SUB"), fat_status::done);
  ASSERT_EQ(volume.write("SUB\\MOUSE.BAT", "M_%1\r\n"), fat_status::done);
  ASSERT_EQ(volume.rename("M_LOTUS.COM", "M_FW.COM"), fat_status::done);
  save(volume);

  expect_clean();
  EXPECT_EQ(mtype(path, "M_FW.COM"), program);
  EXPECT_EQ(mtype(path, "SUB/MOUSE.BAT"), "M_%1\r\n");
  EXPECT_EQ(volume.free_clusters(), check_file_system(path).clusters - (137 + 1 + 1))
      << "the program's clusters, SUB's and MOUSE.BAT's";
}

}  // namespace
}  // namespace install
