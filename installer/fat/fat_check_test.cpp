// Damaged images are refused before anything is done with them. Each fixture is a sound image
// with one fault planted; fsck.fat, run on the same bytes, confirms that each is damaged.

#include "installer/fat/fat_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "installer/fat/empty_floppy.h"
#include "installer/fat/fat_entries.h"
#include "installer/fat/fat_table.h"
#include "installer/fat/fat_volume.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_images.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A 1.44 MB image with 512-byte clusters that mtools filled: A.TXT of three clusters, B.TXT of
// two, and C.TXT in the folder SUB.
class sound_image {
 public:
  // The tools work on the saved file and the tests on `bytes`: the image is filled on disk first
  // and then read back once. `layout` comes from the sound bytes, so it stays usable after a fault
  // is planted in them.
  sound_image() {
    test_support::write_image(path_, *empty_floppy_image(1440));
    test_support::mcopy_in(path_, "A.TXT", std::string(1200, 'a'));
    test_support::mcopy_in(path_, "B.TXT", std::string(600, 'b'));
    test_support::run_mtools("mmd", path_, {"::SUB"});
    test_support::mcopy_in(path_, "SUB/C.TXT", "c");
    bytes = test_support::read_image(path_);
    std::string problem;
    layout = *read_fat_layout(bytes, problem);
  }

  // The offset of a root folder entry by its stored name field ("A       TXT").
  std::size_t entry(const char* field) const {
    // The entry must exist: the search ends only where the field matches.
    for (std::size_t at = layout.root_offset();; at += fat_entry_bytes) {
      if (std::memcmp(bytes.data() + at, field, 11) == 0) return at;
    }
  }
  std::uint32_t first_cluster(const char* field) const {
    return word_at(bytes, entry(field) + fat_field::cluster);
  }
  std::uint32_t next(std::uint32_t cluster) const { return fat_table(layout).get(bytes, cluster); }
  // The value has to reach both tables: the check compares them first and would otherwise report
  // that they differ instead of the chain's fault.
  void link(std::uint32_t cluster, std::uint32_t value) {
    fat_table(layout).set(bytes, cluster, value);
  }
  // Writes the bytes back with whatever was planted in them, so that an outside tool sees the same
  // image as the tests.
  const fs::path& saved() {
    test_support::write_image(path_, bytes);
    return path_;
  }

  std::vector<std::uint8_t> bytes;
  fat_layout layout;

 private:
  test_support::temporary_folder folder_;
  fs::path path_ = folder_.path() / "B.IMG";
};

// Names as stored in an entry: eight characters and three of extension, padded with blanks, with
// no dot.
constexpr const char* a_txt = "A       TXT";
constexpr const char* b_txt = "B       TXT";
constexpr const char* sub = "SUB        ";

TEST(volume_check, finds_a_sound_image_sound) {
  sound_image image;
  std::string problem;
  EXPECT_TRUE(fat_volume::open(image.bytes, problem)) << problem;
  EXPECT_TRUE(test_support::check_file_system(image.saved()).clean);
}

TEST(volume_check, names_the_fault_of_a_damaged_image) {
  // A row plants one fault and gives part of the text expected back. `fsck_sees_it` is spelt out
  // just where fsck.fat takes the image for clean.
  const struct {
    const char* what;
    std::function<void(sound_image&)> plant;
    const char* reason;
    bool fsck_sees_it = true;
  } cases[] = {
      {"the two tables differ",
       [](sound_image& image) { image.bytes[image.layout.fat_offset(1) + 4] ^= 0xFF; },
       "its allocation tables differ"},
      // fsck.fat does not look at the media byte; DOS does.
      {"media byte 0", [](sound_image& image) { image.bytes[0x15] = 0; },
       "its boot sector gives no media type", false},
      {"two files share a cluster",
       [](sound_image& image) {
         // A.TXT stands first in the folder and owns its clusters by then, so the sharing is found
         // at B.TXT's first cluster, before B.TXT's size is compared.
         put_word(image.bytes, image.entry(b_txt) + fat_field::cluster, image.first_cluster(a_txt));
       },
       "share cluster"},
      {"a file's last cluster is marked free",
       [](sound_image& image) {
         // 1200 bytes take three 512-byte clusters, so two steps from the first reach the last,
         // whose end mark becomes 0.
         const std::uint32_t first = image.first_cluster(a_txt);
         image.link(image.next(image.next(first)), 0);
       },
       "A.TXT's cluster chain runs into a free cluster"},
      {"a chain loops",
       [](sound_image& image) {
         // The second cluster points back at the first, which the walk has marked as A.TXT's own.
         const std::uint32_t first = image.first_cluster(a_txt);
         image.link(image.next(first), first);
       },
       "A.TXT's cluster chain runs in a loop"},
      {"a chain runs past the last cluster",
       [](sound_image& image) { image.link(image.first_cluster(a_txt), 0xF00); },
       "A.TXT's cluster chain runs past the end of the disk"},
      {"a chain runs into a bad cluster",
       [](sound_image& image) { image.link(image.first_cluster(b_txt), 0xFF7); },
       "B.TXT's cluster chain runs into a bad cluster"},
      {"a size that its chain does not hold",
       [](sound_image& image) {
         // 5000 bytes would need (5000 + 511) / 512 = 10 clusters.
         put_double_word(image.bytes, image.entry(a_txt) + fat_field::size, 5000);
       },
       "A.TXT's size of 5000 bytes does not match its 3 clusters"},
      {"a chain longer than its file's size",
       [](sound_image& image) {
         put_double_word(image.bytes, image.entry(a_txt) + fat_field::size, 100);
       },
       "A.TXT's size of 100 bytes does not match its 3 clusters"},
      {"two entries of one name",
       [](sound_image& image) { std::memcpy(image.bytes.data() + image.entry(b_txt), a_txt, 11); },
       "two entries are named A.TXT"},
      {"a folder without clusters",
       [](sound_image& image) { put_word(image.bytes, image.entry(sub) + fat_field::cluster, 0); },
       "the folder SUB has no clusters"},
      // fsck.fat reads a folder past its end mark, and takes the entry for a file; DOS stops at
      // the mark, and a new entry there would bring the stray one in.
      {"an entry after the root folder's end mark",
       [](sound_image& image) {
         // A.TXT, B.TXT and SUB fill entries 0 to 2 and entry 3 is the end mark, so entry 5 lies
         // behind it with a zero one between.
         const std::size_t past_the_end = image.layout.root_offset() + 5 * fat_entry_bytes;
         std::memcpy(image.bytes.data() + past_the_end, "D       TXT", 11);
       },
       "the root folder holds entries after its end mark", false},
      {"a fault inside a folder",
       [](sound_image& image) {
         // Entries 0 and 1 of a subfolder are "." and "..", so C.TXT is entry 2. Its 900 bytes
         // would need 2 clusters, and it has 1.
         const std::size_t inside = image.layout.cluster_offset(image.first_cluster(sub));
         put_double_word(image.bytes, inside + 2 * fat_entry_bytes + fat_field::size, 900);
       },
       "SUB\\C.TXT's size of 900 bytes"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    // A new image for each row, so that faults do not add up.
    sound_image image;
    row.plant(image);
    std::string problem;

    EXPECT_FALSE(fat_volume::open(image.bytes, problem));
    EXPECT_THAT(problem, HasSubstr(row.reason));
    // fsck.fat gets the very bytes that were refused; a row fails too when the tool's verdict is
    // not the expected one.
    const test_support::check_report check = test_support::check_file_system(image.saved());
    EXPECT_EQ(check.clean, !row.fsck_sees_it) << "fsck.fat says:\n" << check.text;
  }
}

TEST(volume_check, refuses_a_file_that_holds_no_fat_volume) {
  sound_image image;
  // Works on a copy, so `image` stays sound and each row made with it has a single changed byte.
  // At 0x0C lies the high byte of the sector size: 0x0200 becomes 0x0300, or 768, which is no
  // power of two.
  const auto with = [&](std::size_t offset, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = image.bytes;
    bytes[offset] = value;
    return bytes;
  };
  // 30 bytes, far short of a sector. The zeros in the second row are 360 * 1024 bytes, a floppy's
  // full size, so their length is not what gets them refused.
  const std::string notes = "These are the release notes.\r\n";
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"text", {notes.begin(), notes.end()}, "shorter than a boot sector"},
      {"zeros", std::vector<std::uint8_t>(368640, 0), "does not begin with a jump"},
      {"sector size", with(0x0C, 3), "no valid sector size"},
      {"cluster size", with(0x0D, 3), "no valid cluster size"},
      {"no table", with(0x10, 0), "no allocation table"},
      {"no root folder", with(0x11, 0), "no root folder"},
      {"truncated",
       {image.bytes.begin(), image.bytes.begin() + 100 * 1024},
       "shorter than its boot sector says"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    std::string problem;
    EXPECT_FALSE(fat_volume::open(row.bytes, problem));
    EXPECT_THAT(problem, HasSubstr(row.reason));
  }
}

}  // namespace
}  // namespace install
