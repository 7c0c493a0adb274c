/*
 * Checks fat_image and read_boot_sector on FAT images made in a temporary folder. Most tests
 * change an image through a fat_image object and then look at the same file from outside it, with
 * mtype, read_file or check_file_system, so that a mistake made alike in writing and reading would
 * still show. Refusals are checked twice over: by the text that problem() gives, and by what the
 * image holds afterwards. Formatting wipes the image, so files that a test puts there by other
 * means must follow it.
 */
#include "installer/posix/fat_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/test_disks.h"
#include "tests/support/test_images.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using test_support::check_file_system;
using test_support::format_image;
using test_support::mcopy_in;
using test_support::mtype;
using test_support::read_file;
using test_support::temporary_folder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class fat_image_test : public ::testing::Test {
 protected:
  // Formats path anew on each call, so earlier contents are lost. A test that needs files in place
  // before the image is opened calls format_image and fat_image::open itself.
  fat_image open(std::uint32_t kilobytes = 1440,
                 fat_image::access mode = fat_image::access::read_write) {
    format_image(path, kilobytes);
    std::string problem;
    std::optional<fat_image> image = fat_image::open(path, mode, problem);
    EXPECT_TRUE(image) << problem;
    return std::move(*image);
  }

  temporary_folder folder;
  // Built from folder, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  fs::path path = folder.path() / "B.IMG";
};

// Bytes that text handling would spoil: an end-of-file mark, CR LF, NULs and high bytes.
std::string binary_contents(std::size_t size) {
  std::string bytes;
  // The index runs from 0 to 5, so the literal's own closing NUL at index 6 is never taken. The
  // \xFF escape ends at M because M is no hex digit; a letter from A to F there would become part
  // of it. 5000 bytes are 833 whole rounds and two bytes more, ending in 1A 0D.
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>("\x1A\r\n\0\xFFM"[i % 6]);
  return bytes;
}

TEST_F(fat_image_test, writes_reads_and_replaces_whole_files_under_dos_names) {
  fat_image image = open();
  const std::string program = binary_contents(5000);

  ASSERT_TRUE(image.write("m_lotus.com", program)) << image.problem();
  ASSERT_TRUE(image.write("MOUSE.BAT", "old")) << image.problem();
  // The same name in other letter case must replace the file, not add a second entry; the list of
  // exactly three names below proves it.
  ASSERT_TRUE(image.write("Mouse.Bat", "new\r\n")) << image.problem();
  ASSERT_TRUE(image.write("EMPTY", "")) << image.problem();

  EXPECT_EQ(mtype(path, "M_LOTUS.COM"), program);
  EXPECT_EQ(mtype(path, "MOUSE.BAT"), "new\r\n");
  EXPECT_EQ(image.read("M_Lotus.COM"), program);
  EXPECT_EQ(image.read("empty"), "");
  const auto entries = image.list();
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const dos_entry& entry : *entries) names.push_back(entry.name);
  EXPECT_THAT(names, ElementsAre("M_LOTUS.COM", "MOUSE.BAT", "EMPTY"));
  EXPECT_EQ(image.find("m_lotus.com")->size, 5000u);
  // A missing name is an answer, not a failure: find() comes back empty and problem() stays empty.
  EXPECT_FALSE(image.find("M_PE.COM"));
  EXPECT_EQ(image.problem(), "");
  EXPECT_TRUE(check_file_system(path).clean) << check_file_system(path).text;
}

TEST_F(fat_image_test, reads_files_put_there_by_others_including_hidden_ones_and_folders) {
  format_image(path, 720);
  mcopy_in(path, "AUTOEXEC.BAT", "PATH C:\\\r\n");
  mcopy_in(path, "IO.SYS", "system");
  // The attributes are set before the image is opened; find() must still report a hidden system
  // file.
  ASSERT_TRUE(
      run_child("mattrib", {"-i", path.string(), "+h", "+s", "::IO.SYS"}, mtools_environment())
          .succeeded());
  ASSERT_TRUE(run_child("mmd", {"-i", path.string(), "::DOS"}, mtools_environment()).succeeded());
  std::string problem;
  std::optional<fat_image> image = fat_image::open(path, fat_image::access::read_only, problem);
  ASSERT_TRUE(image) << problem;

  EXPECT_EQ(image->read("autoexec.bat"), "PATH C:\\\r\n");
  EXPECT_EQ(image->find("IO.SYS")->size, 6u);
  EXPECT_TRUE(image->find("DOS")->folder);
  // A folder can be found by name, but reading it as a file has to fail with a reason.
  EXPECT_FALSE(image->read("DOS"));
  EXPECT_THAT(image->problem(), HasSubstr("not a file"));
}

TEST_F(fat_image_test, renames_and_deletes_but_never_over_an_existing_file) {
  fat_image image = open(360);
  ASSERT_TRUE(image.write("AUTOEXEC.BAT", "mine"));
  ASSERT_TRUE(image.write("AUTOEXEC.OLD", "older"));

  // Both names exist at this point, so the rename must be refused. Once the target has been
  // removed below, the same rename goes through, and the old contents turn up under the new name.
  EXPECT_FALSE(image.rename("autoexec.bat", "AUTOEXEC.OLD"));
  EXPECT_THAT(image.problem(), HasSubstr("exists already"));
  EXPECT_FALSE(image.rename("PE.PRO", "OLDPE.PRO"));
  EXPECT_THAT(image.problem(), HasSubstr("does not exist"));
  EXPECT_TRUE(image.remove("autoexec.old"));
  EXPECT_FALSE(image.remove("AUTOEXEC.OLD"));
  ASSERT_TRUE(image.rename("AUTOEXEC.BAT", "autoexec.old")) << image.problem();

  EXPECT_EQ(image.read("AUTOEXEC.OLD"), "mine");
  EXPECT_FALSE(image.find("AUTOEXEC.BAT"));
  EXPECT_TRUE(check_file_system(path).clean) << check_file_system(path).text;
}

TEST_F(fat_image_test, refuses_names_that_are_not_one_root_file_and_touches_nothing) {
  fat_image image = open(360);
  ASSERT_TRUE(image.write("KEEP.TXT", "kept"));
  // Taken after KEEP.TXT is written, so comparing the whole image at the end shows that none of
  // the refused calls changed a byte.
  const std::string before = read_file(path);

  // Each name breaks the 8.3 form in its own way: wildcards, a drive or folder part, a base of 11
  // characters, an extension of 4, an empty base or extension, a second dot, or a character that
  // is not allowed.
  for (const char* name : {"", "*.BAT", "MOUSE.?AT", "B:MOUSE.BAT", "DOS\\MOUSE.BAT",
                           "DOS/MOUSE.BAT", "TOOLONGNAME.BAT", "MOUSE.BATX", "MOUSE.", ".BAT",
                           "A.B.C", "MY FILE.BAT", "..", "A+B.BAT"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(image.write(name, "x"));
    EXPECT_THAT(image.problem(), HasSubstr("not a DOS file name"));
    // The source file exists, so only the new name can be the cause of the refusal.
    EXPECT_FALSE(image.rename("KEEP.TXT", name));
    EXPECT_FALSE(image.remove(name));
    EXPECT_FALSE(image.read(name));
  }
  EXPECT_EQ(read_file(path), before);
}

TEST_F(fat_image_test, a_read_only_image_refuses_every_change_without_running_anything) {
  format_image(path, 360);
  mcopy_in(path, "TALVORIN.COM", "driver");
  // Comes after formatting and copying, which both have to write to the file.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const std::string before = read_file(path);
  std::string problem;
  std::optional<fat_image> image = fat_image::open(path, fat_image::access::read_only, problem);
  ASSERT_TRUE(image) << problem;

  EXPECT_EQ(image->read("TALVORIN.COM"), "driver");
  EXPECT_TRUE(image->free_space());
  EXPECT_FALSE(image->write("NEW.COM", "x"));
  EXPECT_THAT(image->problem(), HasSubstr("reading only"));
  EXPECT_FALSE(image->rename("TALVORIN.COM", "OLD.COM"));
  EXPECT_FALSE(image->remove("TALVORIN.COM"));
  EXPECT_EQ(read_file(path), before);
}

TEST_F(fat_image_test, free_space_is_whole_free_clusters_of_the_image_itself) {
  fat_image image = open(720);
  const auto empty = image.free_space();
  ASSERT_TRUE(empty) << image.problem();
  const test_support::check_report fresh = check_file_system(path);

  EXPECT_EQ(empty->bytes_per_sector, 512u);
  EXPECT_EQ(empty->sectors_per_cluster, 2u);
  // Nothing is stored yet, so the free clusters must equal all the clusters that the checker
  // counts.
  EXPECT_EQ(empty->free_clusters, fresh.clusters);

  // 1025 bytes take two clusters of 1024; an empty file takes none.
  ASSERT_TRUE(image.write("A.BIN", std::string(1025, 'a')));
  ASSERT_TRUE(image.write("B.BIN", ""));
  EXPECT_EQ(image.free_space()->free_clusters, empty->free_clusters - 2);
  EXPECT_EQ(check_file_system(path).used_clusters, 2u);
}

TEST_F(fat_image_test, a_write_the_disk_has_no_room_for_stores_nothing) {
  fat_image image = open(160);
  ASSERT_TRUE(image.write("SMALL.TXT", "small"));
  const std::uint64_t free = image.free_space()->bytes();
  // A new name can use just the free bytes, which are whole clusters; on this disk a cluster is
  // 512 bytes.
  EXPECT_EQ(image.room_for("NEW.BIN"), free);
  // A replacement may also take the cluster of the file it replaces.
  EXPECT_EQ(image.room_for("small.txt"), free + 512);

  for (const char* name : {"BIG.BIN", "SMALL.TXT"}) {
    SCOPED_TRACE(name);
    // Asked afresh for each name, because the limits differ: with F bytes free, BIG.BIN fails at F
    // + 1 and SMALL.TXT at F + 513.
    const std::uint64_t room = *image.room_for(name);
    EXPECT_FALSE(image.write(name, std::string(room + 1, 'b')));
    EXPECT_TRUE(image.disk_full());
    EXPECT_FALSE(image.problem().empty());
    // Holds for SMALL.TXT too: a replacement that does not fit leaves neither the new file nor the
    // old one.
    EXPECT_FALSE(image.find(name));
    EXPECT_TRUE(check_file_system(path).clean) << check_file_system(path).text;
  }
  // The failed replacement gave up the cluster of SMALL.TXT, so exactly free + 512 bytes fit now.
  // The success must also clear disk_full().
  EXPECT_TRUE(image.write("EXACT.BIN", std::string(free + 512, 'e'))) << image.problem();
  EXPECT_FALSE(image.disk_full());
  EXPECT_EQ(image.free_space()->free_clusters, 0u);
  EXPECT_EQ(image.room_for("OTHER.BIN"), 0u);
}

// DOS cannot create a file then, which is not the same failure as a disk without room.
TEST_F(fat_image_test, a_full_root_folder_refuses_a_new_file_but_takes_a_replacement) {
  fat_image image = open(160);
  // One-byte files F0.TXT to F63.TXT use up every root entry but only 64 clusters of 512 bytes, 32
  // KB of 160, so the entries run out and the space does not.
  constexpr int root_entries_of_160_kb = 64;
  for (int i = 0; i < root_entries_of_160_kb; ++i)
    mcopy_in(path, "F" + std::to_string(i) + ".TXT", "x");

  EXPECT_FALSE(image.write("MOUSE.BAT", "M_LOTUS\r\n"));
  EXPECT_FALSE(image.disk_full());
  EXPECT_THAT(image.problem(), HasSubstr("directory"));
  // The name has its entry already, so no free one is needed.
  EXPECT_TRUE(image.write("F0.TXT", "replaced")) << image.problem();
  EXPECT_EQ(mtype(path, "F0.TXT"), "replaced");
  EXPECT_TRUE(check_file_system(path).clean) << check_file_system(path).text;
}

// Sets an environment variable for one test and puts the old value back.
class environment_variable {
 public:
  environment_variable(const char* name, const std::string& value) : name_(name) {
    // Copied into a string before setenv runs, since setenv may invalidate the text that getenv
    // points to.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~environment_variable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      // A variable that was not set before is removed again, because an empty value is not the
      // same as none.
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object, as the string literals used
  // here do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(fat_image_test, the_users_mtools_settings_change_nothing) {
  const fs::path settings = folder.path() / ".mtoolsrc";
  std::ofstream(settings) << "MTOOLS_LOWER_CASE=1\nMTOOLS_NO_VFAT=0\n";
  // The settings are offered by three routes, and must be in place before open() formats and opens
  // the image.
  const environment_variable home("HOME", folder.path().string());
  const environment_variable file("MTOOLSRC", settings.string());
  const environment_variable lower_case("MTOOLS_LOWER_CASE", "1");
  fat_image image = open(360);

  ASSERT_TRUE(image.write("Mouse.Bat", "M_LOTUS\r\n")) << image.problem();

  ASSERT_TRUE(image.find("MOUSE.BAT")) << image.problem();
  EXPECT_EQ(image.find("MOUSE.BAT")->name, "MOUSE.BAT");
  EXPECT_EQ(image.read("mouse.bat"), "M_LOTUS\r\n");
}

TEST(fat_boot_sector, refuses_what_is_not_a_fat_image_and_says_why) {
  temporary_folder folder;
  const fs::path good = folder.path() / "GOOD.IMG";
  format_image(good, 360);
  const std::string formatted = read_file(good);
  // Gives a copy of the good image with one byte changed, so each case built with it has a single
  // thing wrong.
  auto with = [&](std::size_t offset, char byte) {
    std::string bytes = formatted;
    bytes[offset] = byte;
    return bytes;
  };
  struct bad_image {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // The zeros are 360 * 1024 bytes, full size, so length cannot be what refuses them. Byte 0x0C is
  // the high half of the sector size: 0x0200 (512) becomes 0x0300 (768). The truncated case keeps
  // its boot sector whole and loses only what follows the first 100 KB.
  const std::vector<bad_image> cases = {
      {"text", "These are the release notes.\r\n", "shorter than a boot sector"},
      {"zeros", std::string(368640, '\0'), "jump"},
      {"sector size", with(0x0C, '\x03'), "sector size"},
      {"cluster size", with(0x0D, '\x03'), "cluster size"},
      {"no FAT", with(0x10, '\0'), "allocation table"},
      {"truncated", formatted.substr(0, 100 * 1024), "shorter than its boot sector says"},
  };
  for (const bad_image& bad : cases) {
    SCOPED_TRACE(bad.name);
    const fs::path path = folder.path() / bad.name;
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before it is opened.
    std::ofstream(path, std::ios::binary) << bad.bytes;
    std::string problem;
    EXPECT_FALSE(fat_image::open(path, fat_image::access::read_only, problem));
    EXPECT_THAT(problem, HasSubstr(path.string()));
    EXPECT_THAT(problem, HasSubstr(bad.reason));
  }
  std::string problem;
  EXPECT_FALSE(read_boot_sector(folder.path(), problem));
  EXPECT_THAT(problem, HasSubstr("not a disk image file"));
  EXPECT_FALSE(read_boot_sector(folder.path() / "MISSING.IMG", problem));
  EXPECT_THAT(problem, HasSubstr("does not exist"));
  const auto geometry = read_boot_sector(good, problem);
  ASSERT_TRUE(geometry) << problem;
  // 720 sectors of 512 bytes are the 360 KB that were formatted.
  EXPECT_EQ(geometry->total_sectors, 720u);
  EXPECT_EQ(geometry->cluster_bytes(), 1024u);
}

}  // namespace
}  // namespace install
