#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/posix/child_process_posix.h"

namespace install {

// The figures of a FAT boot sector that the installer relies on.
struct boot_sector {
  std::uint32_t bytes_per_sector = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t total_sectors = 0;
  std::uint8_t media = 0;

  std::uint32_t cluster_bytes() const { return bytes_per_sector * sectors_per_cluster; }
};

// Reads and checks the boot sector of a disk image. None, with `problem` saying why in a whole
// sentence, when the file is not a regular file holding a FAT file system.
std::optional<boot_sector> read_boot_sector(const std::filesystem::path& image,
                                            std::string& problem);

// One file or folder in the root folder of a disk.
struct dos_entry {
  std::string name;  // the 8.3 name as DOS keeps it, upper case, "NAME.EXT" or "NAME"
  std::uint32_t size = 0;
  bool folder = false;
};

// Free space as the disk's own allocation reports it.
struct image_free_space {
  std::uint32_t bytes_per_sector = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t free_clusters = 0;

  std::uint64_t bytes() const {
    return std::uint64_t{free_clusters} * sectors_per_cluster * bytes_per_sector;
  }
};

// The 8.3 form of a name for the root folder of a disk: upper case, one to eight characters,
// then optionally "." and one to three; none for anything DOS would not take as such a name
// (wildcards, folders, drive letters, forbidden characters).
std::optional<std::string> root_file_name(std::string_view name);

// A FAT disk image worked on as a DOS disk. mtools does all the FAT work; every operation runs
// one of its programs on the image file and takes its exit status, never its silence, as the
// verdict. Names are root-folder 8.3 names, matched without regard to case. After a failed
// operation problem() says what went wrong, in mtools' words where it gave any.
class fat_image {
 public:
  enum class access { read_only, read_write };

  // Opens the image after checking its boot sector; none, with `problem` set, when it is not a
  // FAT image. A read-only image refuses every change without running anything.
  static std::optional<fat_image> open(const std::filesystem::path& image, access mode,
                                       std::string& problem);

  const std::filesystem::path& path() const { return path_; }
  const boot_sector& geometry() const { return geometry_; }
  bool read_only() const { return mode_ == access::read_only; }

  // The files and folders of the root folder, in the disk's order, hidden and system files too.
  std::optional<std::vector<dos_entry>> list();
  // The entry of that name; none when it is absent or cannot be looked for (see problem()).
  std::optional<dos_entry> find(std::string_view name);
  // A whole file's bytes.
  std::optional<std::string> read(std::string_view name);
  // Writes a whole file, replacing a file of that name. Refused when it is a folder. A write
  // that the disk has no room for stores nothing: the file is then absent, and disk_full() is
  // true until the next operation.
  bool write(std::string_view name, std::string_view bytes);
  // Never replaces an existing file: false when new_name exists or old_name does not.
  bool rename(std::string_view old_name, std::string_view new_name);
  // True when a file was deleted; false also when there was none.
  bool remove(std::string_view name);
  std::optional<image_free_space> free_space();
  // The most bytes that write(name, ...) can store: the free clusters, and those of the file it
  // would replace.
  std::optional<std::uint64_t> room_for(std::string_view name);

  const std::string& problem() const { return problem_; }
  bool disk_full() const { return disk_full_; }

 private:
  fat_image(std::filesystem::path path, access mode, boot_sector geometry)
      : path_(std::move(path)), mode_(mode), geometry_(geometry) {}

  // Runs one mtools program on the image; false (with problem_ set) when it did not succeed.
  bool run(const std::string& program, std::vector<std::string> arguments,
           std::string_view input = {}, std::string* output = nullptr);
  struct directory {
    std::vector<dos_entry> entries;
    std::optional<std::uint64_t> bytes_free;
  };
  std::optional<directory> read_directory();
  std::optional<std::string> checked_name(std::string_view name);
  bool refuse_change();

  std::filesystem::path path_;
  access mode_;
  boot_sector geometry_;
  std::string problem_;
  bool disk_full_ = false;
};

// The environment every mtools program runs in: the user's mtools configuration and locale stay
// out of it, and names are plain 8.3 names.
std::vector<std::string> mtools_environment();

}  // namespace install
