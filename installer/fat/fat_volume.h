#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/fat/fat_layout.h"
#include "installer/fat/fat_names.h"

namespace install {

// One file or folder of a folder.
struct fat_entry {
  std::string name;  // "NAME.EXT" as stored
  std::uint32_t size = 0;
  bool folder = false;
};

// How an operation on a volume went.
enum class fat_status {
  done,
  bad_name,     // a part of the path is not a DOS name
  no_folder,    // a folder on the way is not there
  not_found,    // no entry of that name
  exists,       // the new name is taken
  is_folder,    // a file was asked for and a folder is there
  disk_full,    // too few free clusters; nothing was changed
  folder_full,  // the root folder has no free entry left; nothing was changed
};

// The reason in a few words, for a message: "the disk is full".
std::string_view describe(fat_status status);

struct fat_lookup {
  fat_status status = fat_status::not_found;  // done when the entry was found
  fat_entry entry;
};

// A date and time as DOS keeps them in a folder entry.
struct dos_timestamp {
  std::uint16_t date = (1 << 5) | 1;  // 1 January 1980
  std::uint16_t time = 0;
};

// A FAT12 or FAT16 volume held whole in memory: the bytes of an image, checked throughout when
// opened and changed in place as DOS changes a disk, every copy of the allocation table alike.
// Paths name entries below the root folder, their parts separated by "\" or "/"
// ("SUB\M_LOTUS.COM"), each part a DOS name matched without regard to case; the empty path is
// the root folder itself. Operations that fail change nothing.
class fat_volume {
 public:
  // None, with `problem` saying what is wrong (a clause such as "its allocation tables differ"),
  // when the image holds no sound FAT12 or FAT16 volume.
  static std::optional<fat_volume> open(std::vector<std::uint8_t> image, std::string& problem);

  // The image as it is now, every change included.
  const std::vector<std::uint8_t>& image() const { return image_; }
  // Whether anything was changed since it was opened.
  bool changed() const { return changed_; }
  const fat_layout& layout() const { return layout_; }
  // Entries written from now on carry this date and time.
  void set_timestamp(dos_timestamp stamp) { stamp_ = stamp; }

  fat_lookup find(std::string_view path) const;
  // The files and folders in a folder, in the folder's order; none when the path names no folder.
  std::optional<std::vector<fat_entry>> list(std::string_view folder) const;
  // A whole file; none when the path names no file.
  std::optional<std::string> read(std::string_view path) const;
  // Writes a whole file, replacing a file of that name.
  fat_status write(std::string_view path, std::string_view bytes);
  // Renames a file or a folder within its folder, never over an existing entry.
  fat_status rename(std::string_view path, std::string_view new_name);
  // Deletes a file, never a folder.
  fat_status remove(std::string_view path);
  fat_status make_folder(std::string_view path);

  std::uint32_t free_clusters() const { return free_clusters_; }
  // The most bytes that write(path, ...) can store: the free clusters and those of the file it
  // would replace, less a cluster that its folder needs to grow by for a new entry.
  std::uint64_t room_for(std::string_view path) const;
  // The first cluster of the folder that a path names (0 for the root), which tells folders
  // apart; none when it names no folder.
  std::optional<std::uint32_t> folder_cluster(std::string_view path) const;
  // What is damaged in the volume as it is now, or empty; the check that open() makes.
  std::string damage() const;

 private:
  // Where a path leads: the folder that holds (or would hold) its last part, that part's name,
  // and its entry when there is one.
  struct place {
    std::uint32_t folder = 0;
    short_name name{};
    std::optional<std::size_t> slot;
  };

  fat_volume(std::vector<std::uint8_t> image, const fat_layout& layout);

  fat_status locate(std::string_view path, place& where) const;
  std::optional<std::uint32_t> folder_at(const std::vector<std::string_view>& parts,
                                         std::size_t count, fat_status& status) const;
  std::optional<std::size_t> slot_named(std::uint32_t folder, const short_name& name) const;
  std::vector<std::size_t> slots(std::uint32_t folder) const;
  std::optional<std::size_t> free_slot(std::uint32_t folder) const;
  std::vector<std::uint32_t> chain(std::uint32_t start) const;
  std::vector<std::uint32_t> unused_clusters(std::size_t count) const;
  std::uint32_t count_free_clusters() const;
  std::uint32_t clusters_for(std::uint64_t bytes) const;
  std::uint32_t first_cluster(std::size_t slot) const;
  // How many clusters the entry at `where` needs besides its data: one when it is new and its
  // folder must grow; none when the root folder is full (see folder_full).
  bool folder_full(const place& where) const;
  bool needs_growth(const place& where) const;

  std::vector<std::uint32_t> allocate(std::size_t count);
  void release(std::uint32_t start);
  std::size_t new_slot(std::uint32_t folder);
  void forget_long_name(std::uint32_t folder, std::size_t slot);
  void put_entry(std::size_t slot, const short_name& name, std::uint8_t attributes,
                 std::uint32_t cluster, std::uint32_t size);
  void zero_cluster(std::uint32_t cluster);

  std::vector<std::uint8_t> image_;
  fat_layout layout_;
  dos_timestamp stamp_;
  bool changed_ = false;
  std::uint32_t free_clusters_ = 0;  // kept as clusters are taken and given back
};

}  // namespace install
