/*
 * Makes floppy images and has them judged by outside tools, run on a saved copy, and by the
 * project's own reader, run on the bytes in memory. One parameterised test runs over the standard
 * sizes; the others look at the label, the serial number and the requests that are refused.
 */
#include "installer/fat/empty_floppy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "installer/fat/fat_volume.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_images.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using test_support::check_file_system;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each standard floppy with the free space DOS finds on it when empty.
struct floppy {
  std::uint32_t kilobytes;
  // Data clusters times cluster size. For 360 KB: 720 sectors less 1 boot, 4 table and 7 root
  // folder sectors leave 708, or 354 clusters of 1024 bytes, which is 362496.
  std::uint32_t free_bytes;
};

class empty_floppy : public ::testing::TestWithParam<floppy> {};

TEST_P(empty_floppy, is_a_clean_empty_disk_whose_every_data_cluster_is_free) {
  const std::optional<std::vector<std::uint8_t>> image = empty_floppy_image(GetParam().kilobytes);
  ASSERT_TRUE(image);
  test_support::temporary_folder folder;
  const fs::path path = folder.path() / "B.IMG";
  test_support::write_image(path, *image);

  EXPECT_EQ(image->size(), GetParam().kilobytes * 1024u);
  const test_support::check_report check = check_file_system(path);
  EXPECT_TRUE(check.clean) << check.text;
  EXPECT_EQ(check.used_clusters, 0u);
  EXPECT_THAT(test_support::mdir_names(path), ElementsAre());
  std::string problem;
  const std::optional<fat_volume> volume = fat_volume::open(*image, problem);
  ASSERT_TRUE(volume) << problem;
  // An empty disk has no cluster in use, so the count of free ones must equal the number of
  // clusters the file system check finds.
  EXPECT_EQ(volume->free_clusters(), check.clusters);
  EXPECT_EQ(volume->free_clusters() * volume->layout().cluster_bytes(), GetParam().free_bytes);
  EXPECT_EQ(volume->layout().fat_bits(), 12);
}

INSTANTIATE_TEST_SUITE_P(standard_sizes, empty_floppy,
                         ::testing::Values(floppy{160, 160256}, floppy{180, 179712},
                                           floppy{320, 322560}, floppy{360, 362496},
                                           floppy{720, 730112}, floppy{1200, 1213952},
                                           floppy{1440, 1457664}, floppy{2880, 2931712}),
                         [](const auto& info) { return std::to_string(info.param.kilobytes); });

TEST(empty_floppy_image, carries_its_label_and_serial_number) {
  // Lower case goes in and upper case must come out; at 11 characters the label fills its field
  // exactly.
  const auto image = empty_floppy_image(1440, {"kvr release", 0x4B565231});
  ASSERT_TRUE(image);
  test_support::temporary_folder folder;
  const fs::path path = folder.path() / "KVR.IMG";
  test_support::write_image(path, *image);

  const test_support::child_run label = test_support::run_mtools("mlabel", path, {"-s", "::"});
  EXPECT_THAT(label.output, HasSubstr("Volume label is KVR RELEASE"));
  const test_support::child_run info = test_support::run_mtools("minfo", path, {"::"});
  EXPECT_THAT(info.output, HasSubstr("serial number: 4B565231"));
  EXPECT_TRUE(check_file_system(path).clean) << check_file_system(path).text;
}

TEST(empty_floppy_image, is_made_only_in_a_standard_size_and_with_a_label_dos_takes) {
  EXPECT_FALSE(empty_floppy_image(1000));
  EXPECT_FALSE(empty_floppy_image(0));
  // Twelve characters are one more than the field holds; the next label has a valid length but a
  // character DOS forbids.
  EXPECT_FALSE(empty_floppy_image(1440, {"TWELVE CHARS", 0}));
  EXPECT_FALSE(empty_floppy_image(1440, {"A*B", 0}));
  EXPECT_EQ(standard_floppy_size_list(), "160, 180, 320, 360, 720, 1200, 1440 or 2880");
}

}  // namespace
}  // namespace install
