#include "installer/posix/image_drive_posix.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/file_copying.h"
#include "installer/posix/empty_disk_image.h"
#include "installer/posix/platform_posix.h"
#include "tests/support/temporary_folder.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using test_support::temporary_folder;

// Drive B: an empty floppy image of the given size, seen through the host platform.
class image_drive : public ::testing::Test {
 protected:
  void use_new_disk(std::uint32_t kilobytes) {
    std::string problem;
    const fs::path file = root.path() / ("B" + std::to_string(kilobytes) + ".IMG");
    ASSERT_TRUE(make_empty_disk_image(file, kilobytes, problem)) << problem;
    disk = fat_image::open(file, fat_image::access::read_write, problem);
    ASSERT_TRUE(disk) << problem;
    drives.add('B', *disk, file);
  }

  temporary_folder root;
  std::optional<fat_image> disk;
  image_drives drives;
  posix_platform system{{".", {}, -1, -1, nullptr, nullptr, &drives}};
};

TEST_F(image_drive, free_space_of_each_standard_floppy_follows_its_own_clusters) {
  const struct {
    std::uint32_t kilobytes;
    std::int32_t free;
  } cases[] = {{360, 362496}, {720, 730112}, {1200, 1213952}, {1440, 1457664}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.kilobytes);
    use_new_disk(row.kilobytes);
    EXPECT_EQ(free_space(system, 2), row.free);
    ASSERT_TRUE(disk->write("ONE.BIN", "x"));
    EXPECT_EQ(free_space(system, 2),
              row.free - static_cast<std::int32_t>(disk->geometry().cluster_bytes()))
        << "one byte takes a whole cluster";
  }
}

TEST_F(image_drive, a_full_disk_stores_what_fits_and_says_how_much) {
  use_new_disk(160);
  const std::int32_t room = free_space(system, 2);
  ASSERT_GT(room, 1024);
  ASSERT_TRUE(disk->write("FILLER.BIN", std::string(static_cast<std::size_t>(room) - 1024, 'f')));

  auto file = system.create_file("B:M_LOTUS.COM");
  ASSERT_TRUE(file);
  const std::string bytes(1500, 'm');
  EXPECT_EQ(file->write(bytes), 1024u);
  EXPECT_EQ(file->write(bytes), 0u);
  EXPECT_TRUE(file->close());

  EXPECT_EQ(disk->read("M_LOTUS.COM"), std::string(1024, 'm'));
  EXPECT_EQ(free_space(system, 2), 0);
}

TEST_F(image_drive, reaches_the_root_folder_only_and_makes_each_name_once) {
  use_new_disk(360);
  ASSERT_TRUE(disk->write("MOUSE.BAT", "M_%1\r\n"));

  EXPECT_EQ(system.count_records("B:\\MOUSE.BAT").status, name_status::found);
  EXPECT_EQ(system.count_records("B:SUB\\MOUSE.BAT").status, name_status::not_found);
  EXPECT_EQ(system.count_records("B:TOOLONGNAME.BAT").status, name_status::bad_name);
  EXPECT_FALSE(system.create_file("B:SUB\\NEW.BAT"));

  auto first = system.create_file("B:INST0001.NEW");
  ASSERT_TRUE(first);
  EXPECT_FALSE(system.create_file("B:inst0001.new")) << "the entry is made when the file is";
  EXPECT_TRUE(first->close());
  EXPECT_EQ(disk->read("INST0001.NEW"), "");
}

}  // namespace
}  // namespace install
