#include "installer/posix/empty_disk_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "installer/posix/fat_image.h"
#include "tests/support/files.h"
#include "tests/support/test_disks.h"
#include "tests/support/test_images.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using test_support::check_file_system;
using test_support::file_names;
using test_support::read_file;
using test_support::temporary_folder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each standard floppy: the image's size, and the free space the installer will find on it,
// which must be every data cluster that fsck.fat counts.
struct floppy {
  std::uint32_t kilobytes;
  std::uint32_t sectors_per_cluster;
};

class empty_disk_image_test : public ::testing::TestWithParam<floppy> {};

TEST_P(empty_disk_image_test, is_a_clean_empty_disk_of_that_size_with_every_cluster_free) {
  temporary_folder folder;
  const fs::path path = folder.path() / "B.IMG";
  std::string problem;

  ASSERT_TRUE(make_empty_disk_image(path, GetParam().kilobytes, problem)) << problem;

  EXPECT_EQ(fs::file_size(path), GetParam().kilobytes * 1024u);
  const test_support::check_report check = check_file_system(path);
  EXPECT_TRUE(check.clean) << check.text;
  std::optional<fat_image> image = fat_image::open(path, fat_image::access::read_only, problem);
  ASSERT_TRUE(image) << problem;
  EXPECT_THAT(image->list().value_or(std::vector<dos_entry>{{"MISSING"}}), ElementsAre());
  const auto free = image->free_space();
  ASSERT_TRUE(free) << image->problem();
  EXPECT_EQ(free->bytes_per_sector, 512u);
  EXPECT_EQ(free->sectors_per_cluster, GetParam().sectors_per_cluster);
  EXPECT_EQ(free->free_clusters, check.clusters);
  EXPECT_THAT(file_names(folder.path()), ElementsAre("B.IMG"));
  RecordProperty("free_bytes", std::to_string(free->bytes()));
}

INSTANTIATE_TEST_SUITE_P(standard_sizes, empty_disk_image_test,
                         ::testing::Values(floppy{160, 1}, floppy{360, 2}, floppy{720, 2},
                                           floppy{1200, 1}, floppy{1440, 1}),
                         [](const auto& info) { return std::to_string(info.param.kilobytes); });

TEST(empty_disk_image, never_replaces_a_file_and_leaves_nothing_behind_when_it_fails) {
  temporary_folder folder;
  const fs::path existing = folder.path() / "B.IMG";
  std::ofstream(existing) << "a disk I keep";
  fs::create_symlink("ELSEWHERE.IMG", folder.path() / "LINK.IMG");
  std::string problem;

  EXPECT_FALSE(make_empty_disk_image(existing, 1440, problem));
  EXPECT_THAT(problem, HasSubstr("exists already"));
  EXPECT_FALSE(make_empty_disk_image(folder.path() / "LINK.IMG", 1440, problem));
  EXPECT_THAT(problem, HasSubstr("exists already"));
  EXPECT_FALSE(make_empty_disk_image(folder.path() / "ODD.IMG", 1000, problem));
  EXPECT_THAT(problem, HasSubstr("360, 720, 1200, 1440"));
  EXPECT_FALSE(make_empty_disk_image(folder.path() / "NO" / "C.IMG", 360, problem));
  EXPECT_THAT(problem, HasSubstr("Cannot make"));

  EXPECT_EQ(read_file(existing), "a disk I keep");
  EXPECT_THAT(file_names(folder.path()), ElementsAre("B.IMG", "LINK.IMG"));
}

}  // namespace
}  // namespace install
