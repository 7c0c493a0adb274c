/*
 * Tests image drives through posix_platform, with full DOS names such as "B:SUB\MOUSE.BAT", and
 * then looks into the volume directly to see what was stored. The fixture ties volume, drive table
 * and platform together; a test calls use_new_disk first, because drive B does not exist before
 * that.
 */
#include "installer/posix/image_drive_posix.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/fat/empty_floppy.h"
#include "installer/file_copying.h"
#include "installer/posix/platform_posix.h"

namespace install {
namespace {

// Drive B: an empty floppy of the given size, seen through the host platform.
class image_drive : public ::testing::Test {
 protected:
  void use_new_disk(std::uint32_t kilobytes) {
    std::string problem;
    disk = fat_volume::open(*empty_floppy_image(kilobytes), problem);
    ASSERT_TRUE(disk) << problem;
    // The drive keeps the address of the volume inside the optional. A second call puts the new
    // floppy at that same address, so a test can go through several sizes.
    drives.add('B', *disk, {0, 1});
  }
  std::uint32_t cluster_bytes() const { return disk->layout().cluster_bytes(); }

  std::optional<fat_volume> disk;
  image_drives drives;
  // Holds a pointer to drives, which is therefore declared first and destroyed last.
  posix_platform system{{".", {}, -1, -1, nullptr, nullptr, &drives}};
};

TEST_F(image_drive, free_space_of_each_standard_floppy_follows_its_own_clusters) {
  // Free space is less than the nominal size: 360 KB are 368640 bytes, and 362496 of them are left
  // for files.
  const struct {
    std::uint32_t kilobytes;
    std::int32_t free;
  } cases[] = {{360, 362496}, {720, 730112}, {1200, 1213952}, {1440, 1457664}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.kilobytes);
    use_new_disk(row.kilobytes);
    EXPECT_EQ(free_space(system, 2), row.free);
    ASSERT_EQ(disk->write("ONE.BIN", "x"), fat_status::done);
    EXPECT_EQ(free_space(system, 2), row.free - static_cast<std::int32_t>(cluster_bytes()))
        << "one byte takes a whole cluster";
  }
}

TEST_F(image_drive, a_full_disk_stores_what_fits_and_says_how_much) {
  use_new_disk(160);
  const std::int32_t room = free_space(system, 2);
  ASSERT_GT(room, 1024);
  // Leaves exactly 1024 bytes, so the 1500-byte write below is cut short and the one after it
  // stores nothing. Closing still succeeds, since the file never grew past its room.
  ASSERT_EQ(disk->write("FILLER.BIN", std::string(static_cast<std::size_t>(room) - 1024, 'f')),
            fat_status::done);

  auto file = system.create_file("B:M_LOTUS.COM");
  ASSERT_TRUE(file);
  const std::string bytes(1500, 'm');
  EXPECT_EQ(file->write(bytes), 1024u);
  EXPECT_EQ(file->write(bytes), 0u);
  EXPECT_TRUE(file->close());

  EXPECT_EQ(disk->read("M_LOTUS.COM"), std::string(1024, 'm'));
  EXPECT_EQ(free_space(system, 2), 0);
}

TEST_F(image_drive, reaches_folders_and_makes_each_name_once) {
  use_new_disk(360);
  ASSERT_EQ(disk->make_folder("SUB"), fat_status::done);
  ASSERT_EQ(disk->write("SUB\\MOUSE.BAT", "M_%1\r\n"), fat_status::done);

  EXPECT_EQ(system.count_records("B:\\SUB\\MOUSE.BAT").status, name_status::found);
  EXPECT_EQ(system.count_records("B:MOUSE.BAT").status, name_status::not_found);
  EXPECT_EQ(system.count_records("B:NONE\\MOUSE.BAT").status, name_status::not_found);
  EXPECT_EQ(system.count_records("B:TOOLONGNAME.BAT").status, name_status::bad_name);
  // A ".." is refused as a bad name and is not followed upwards.
  EXPECT_EQ(system.count_records("B:SUB\\..\\MOUSE.BAT").status, name_status::bad_name);
  EXPECT_FALSE(system.create_file("B:NONE\\NEW.BAT"));

  auto first = system.create_file("B:SUB\\INST0001.NEW");
  ASSERT_TRUE(first);
  EXPECT_FALSE(system.create_file("B:sub\\inst0001.new")) << "the entry is made when the file is";
  EXPECT_TRUE(first->close());
  EXPECT_EQ(disk->read("SUB\\INST0001.NEW"), "");
  EXPECT_TRUE(system.rename_file("B:SUB\\MOUSE.BAT", "MOUSE.OLD"));
  // A new name with a folder in it is refused, so a rename cannot move a file.
  EXPECT_FALSE(system.rename_file("B:SUB\\MOUSE.OLD", "..\\MOUSE.BAT"));
  EXPECT_EQ(disk->read("SUB\\MOUSE.OLD"), "M_%1\r\n");
}

}  // namespace
}  // namespace install
