/*
 * Gives tests one way to fill and inspect drives A and B over three backings: a simulated
 * platform, a POSIX platform over real folders, and a POSIX platform over FAT floppy images. The
 * constructor sets up one backing, and the other methods pick their route from what it left:
 * simulated_ first, then the images, then the folders. That order matters, because a simulated
 * setup has no root folder for folder() to use. Screen output is read from the simulation or from
 * a file that the platform writes through a descriptor.
 */
#include "tests/support/test_disks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "installer/fat/empty_floppy.h"

namespace test_support {

namespace fs = std::filesystem;

std::string kind_name(const ::testing::TestParamInfo<platform_kind>& info) {
  return info.param == platform_kind::simulated ? "simulated"
         : info.param == platform_kind::host    ? "host"
                                                : "image";
}

void PrintTo(platform_kind kind, std::ostream* out) {
  *out << kind_name(::testing::TestParamInfo<platform_kind>(kind, 0));
}

test_disks::test_disks(platform_kind kind) {
  if (kind == platform_kind::simulated) {
    simulated_ = std::make_unique<install::simulated_platform>();
    simulated_->add_drive('B');
    return;
  }
  root_ = std::make_unique<temporary_folder>();
  // The file lies beside the drive folders, not in them, so names() does not list it as a drive's
  // file.
  output_ = ::open((root_->path() / "screen").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  // Reading from /dev/null gives end of file at once, so input cannot block a test.
  input_ = ::open("/dev/null", O_RDONLY);
  if (kind == platform_kind::image) {
    // Room for both volumes up front keeps the first from moving when the second is added, as its
    // reference has already been passed to image_drives_.
    images_.reserve(2);
    for (const char drive : {'A', 'B'}) {
      std::string problem;
      std::optional<install::fat_volume> volume =
          install::fat_volume::open(*install::empty_floppy_image(1440), problem);
      if (!volume) {
        // ADD_FAILURE records the problem without leaving the function, so the return is needed
        // before the volume is used.
        ADD_FAILURE() << problem;
        return;
      }
      // The letter's character code tells the two disks apart: 65 for A, 66 for B.
      image_drives_.add(drive, images_.emplace_back(std::move(*volume)),
                        {0, static_cast<ino_t>(drive)});
    }
    host_ = std::make_unique<install::posix_platform>(install::posix_settings{
        root_->path(), {}, input_, output_, nullptr, nullptr, &image_drives_});
    return;
  }
  fs::create_directory(folder('A'));
  fs::create_directory(folder('B'));
  host_ = std::make_unique<install::posix_platform>(
      install::posix_settings{folder('A'), {{'B', folder('B')}}, input_, output_});
}

test_disks::~test_disks() {
  // The destructor body runs before members are destroyed, so both descriptors are closed before
  // the temporary folder is removed.
  if (output_ >= 0) ::close(output_);
  if (input_ >= 0) ::close(input_);
}

install::platform& test_disks::system() {
  if (simulated_) return *simulated_;
  return *host_;
}

fs::path test_disks::folder(char drive) const { return root_->path() / std::string(1, drive); }

install::fat_volume* test_disks::image(char drive) {
  // Null unless both images were made, which is how callers recognise the image kind. Any letter
  // other than A selects the second image.
  return images_.size() == 2 ? &images_[drive == 'A' ? 0 : 1] : nullptr;
}

const install::fat_volume* test_disks::image(char drive) const {
  return images_.size() == 2 ? &images_[drive == 'A' ? 0 : 1] : nullptr;
}

void test_disks::put(char drive, std::string_view name, const std::string& contents) {
  if (simulated_) {
    simulated_->put_file(std::string(1, drive) + ":" + std::string(name), contents);
    return;
  }
  if (install::fat_volume* disk = image(drive)) {
    const install::fat_status status = disk->write(name, contents);
    if (status != install::fat_status::done) ADD_FAILURE() << install::describe(status);
    return;
  }
  // An existing file is replaced, and the temporary stream closes at the end of the statement, so
  // the contents can be read straight after.
  std::ofstream(folder(drive) / name, std::ios::binary) << contents;
}

bool test_disks::put_folder(char drive, std::string_view name) {
  // False tells the caller that no folder was made.
  if (simulated_) return false;
  // The file inside makes the folder non-empty.
  const std::string inside = std::string(name) + "/INSIDE.TXT";
  if (install::fat_volume* disk = image(drive)) {
    return disk->make_folder(name) == install::fat_status::done &&
           disk->write(inside, "inside") == install::fat_status::done;
  }
  fs::create_directory(folder(drive) / name);
  write_file(folder(drive) / inside, "inside");
  return true;
}

std::optional<std::string> test_disks::contents(char drive, std::string_view name) const {
  if (simulated_) return simulated_->file(std::string(1, drive) + ":" + std::string(name));
  if (const install::fat_volume* disk = image(drive)) return disk->read(name);
  const fs::path path = folder(drive) / name;
  std::error_code error;
  // A missing name or a folder gives no contents; the error_code overload keeps a failed lookup
  // from throwing.
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  return read_file(path);
}

std::vector<std::string> test_disks::names(char drive) const {
  std::vector<std::string> result;
  if (simulated_) {
    for (const auto& [name, data] : simulated_->drive(drive).files) result.push_back(name);
    return result;
  }
  if (const install::fat_volume* disk = image(drive)) {
    for (const install::fat_entry& entry :
         disk->list("").value_or(std::vector<install::fat_entry>{})) {
      result.push_back(entry.name);
    }
    // Sorted so that comparisons do not depend on the order of the disk's entries.
    std::sort(result.begin(), result.end());
    return result;
  }
  return file_names(folder(drive));
}

std::string test_disks::screen() const {
  if (simulated_) return simulated_->screen();
  return read_file(root_->path() / "screen");
}

}  // namespace test_support
