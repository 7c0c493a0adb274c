#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "installer/dos_disks.h"
#include "installer/fat/fat_volume.h"
#include "installer/posix/image_file_posix.h"

namespace install {

// Which folder a folder is: the image file and the folder's first cluster there.
using image_folder = std::tuple<dev_t, ino_t, std::uint32_t>;

// Drives that are FAT disk images rather than host folders, each a volume held in memory. Names
// are DOS paths on the drive ("SUB\M_LOTUS.COM"), reaching folders as on a host folder. A file
// opened here is read whole when opened; a file created here is an entry from the start, and
// its bytes are stored when it is closed.
class image_drives {
 public:
  // Makes drive `letter` the volume; `identity` is the image file it was read from.
  void add(char letter, fat_volume& volume, image_identity identity);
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
  // The folder that holds the last part of `path`; none when there is no such folder.
  std::optional<image_folder> parent_folder(char letter, std::string_view path) const;
  // Why the latest change that failed did ("the root folder is full"); empty when it gave none.
  const std::string& failure() const { return failure_; }

  // What puts the changed volumes in their images' places: empty when done, or why not.
  void when_committing(std::function<std::string()> commit) { commit_ = std::move(commit); }
  std::string commit() { return commit_ ? commit_() : std::string(); }

 private:
  struct drive {
    fat_volume* volume;
    image_identity identity;
  };
  struct open_file_state {
    char letter;
    std::string path;
    std::string bytes;
    std::size_t position = 0;
    bool written = false;    // created here: stored when closed
    std::uint64_t room = 0;  // the most bytes the volume can store for it
  };

  fat_volume& volume(char letter) { return *drives_.at(letter).volume; }
  // Whether a change went as it should, keeping the reason when not.
  bool done(fat_status status);
  file_handle next_handle();

  std::map<char, drive> drives_;
  std::map<file_handle, open_file_state> files_;
  std::function<std::string()> commit_;
  std::string failure_;
  // Handles far above any descriptor number, so that they never meet the host's files.
  file_handle last_handle_ = 0x40000000;
};

}  // namespace install
