#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "installer/dos_disks.h"
#include "installer/posix/fat_image.h"

namespace install {

// Drives that are FAT disk images rather than host folders. Every file operation goes through
// fat_image (mtools), so the image is only ever changed as DOS itself would change it. A file
// opened here is held in memory: read from the image when opened, written to it as a whole when
// closed. Only the root folder of an image is reachable; a name with a folder part is not found.
class image_drives {
 public:
  // Makes drive `letter` the disk. `identity` is the image file that the user named (the disk
  // may be a working copy of it), which decides whether two drives are the same disk.
  void add(char letter, fat_image& disk, std::filesystem::path identity);
  bool has(char letter) const { return drives_.count(letter) != 0; }
  bool owns(file_handle file) const { return files_.count(file) != 0; }

  // `path` is a DOS name's part after its drive.
  std::optional<file_handle> open_file(char letter, std::string_view path);
  std::optional<file_handle> create_file(char letter, std::string_view path);
  std::optional<std::size_t> read_file(file_handle file, std::span<char> buffer);
  std::optional<std::size_t> write_file(file_handle file, std::span<const char> bytes);
  bool seek_file(file_handle file, std::uint32_t offset);
  bool close_file(file_handle file);
  bool rename_file(char letter, std::string_view path, std::string_view new_name);
  bool delete_file(char letter, std::string_view path);
  record_count count_records(char letter, std::string_view path);
  std::vector<std::string> entries_named(char letter, std::string_view path);
  std::optional<disk_free_figures> disk_free(char letter);
  // The image file as the user named it, for telling whether two drives are one disk.
  const std::filesystem::path& identity(char letter) const { return drives_.at(letter).identity; }

 private:
  struct drive {
    fat_image* disk;
    std::filesystem::path identity;
  };
  struct open_file_state {
    char letter;
    std::string name;  // the root-folder 8.3 name
    std::string bytes;
    std::size_t position = 0;
    bool written = false;    // created here: stored on the image when closed
    std::uint64_t room = 0;  // the most bytes the image can store for it
  };

  // The 8.3 name in the root folder for a name's path, or none (and `status` says why).
  static std::optional<std::string> root_name(std::string_view path, name_status& status);
  std::optional<dos_entry> entry(char letter, std::string_view path, name_status& status);
  file_handle next_handle();

  std::map<char, drive> drives_;
  std::map<file_handle, open_file_state> files_;
  // Handles far above any descriptor number, so that they never meet the host's files.
  file_handle last_handle_ = 0x40000000;
};

}  // namespace install
