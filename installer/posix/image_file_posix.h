#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "installer/content_mark.h"
#include "installer/fat/empty_floppy.h"
#include "installer/fat/fat_volume.h"
#include "installer/posix/run_lock_posix.h"

namespace install {

// Which file an image is, whatever it is called: two names of one image have one identity.
struct image_identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const image_identity&) const = default;
};

// The file that an image's name leads to through any links, and its identity; none, with
// `problem` saying why in a whole sentence, when there is none.
struct image_target {
  std::filesystem::path path;
  image_identity identity;
};
std::optional<image_target> find_image(const std::filesystem::path& named, std::string& problem);

// Floppy images are read whole; a larger file is no floppy.
inline constexpr std::uintmax_t largest_image_bytes = largest_floppy_bytes;

// One disk image named as a drive. It is opened by its name alone (the name is never handed to
// another program), locked against other runs of the installer for as long as this object
// lives, read whole and checked; every change is made to the volume in memory. commit() writes
// the volume to a new file beside the image (beside the file a link leads to) and renames it
// over the image, so the image is never half written, and a link to it stays a link.
class image_file {
 public:
  enum class use { read, change };

  // None, with `problem` saying why in a whole sentence, when the file is no sound FAT image
  // (the problem names what is wrong and points to fsck.fat), cannot be read, is held by another
  // run, or, to be changed, may not be written or has other hard links that a rename would part.
  static std::optional<image_file> open(const std::filesystem::path& named, use how,
                                        std::string& problem);

  const std::filesystem::path& named() const { return named_; }
  const std::filesystem::path& target() const { return target_.path; }
  image_identity identity() const { return target_.identity; }
  fat_volume& volume() { return *volume_; }

  // The working copies of this image that a run killed while writing it left beside it: those
  // that carry this program's mark are removed now; any that only looks like one stays.
  struct leftovers {
    std::vector<std::string> removed;
    std::vector<std::string> kept;
  };
  leftovers remove_leftovers();

  // Puts the changed volume in the image's place, once; nothing to do when unchanged. Empty when
  // done, or why not: the image is then as it was. An image that changed on disk since it was
  // read (its size or its times of change differ) is never written over.
  std::string commit();

 private:
  image_file(std::filesystem::path named, image_target target, owned_fd fd)
      : named_(std::move(named)), target_(std::move(target)), fd_(std::move(fd)) {}

  bool load(std::string& problem);
  std::string unchanged_on_disk() const;
  std::string write_beside(std::filesystem::path& written) const;

  std::filesystem::path named_;
  image_target target_;
  owned_fd fd_;
  struct stat seen_ {};
  bool committed_ = false;
  std::optional<fat_volume> volume_;
};

// The prefix of a working copy's name beside the image `target`: ".B.IMG.kvr-install-".
std::string working_copy_prefix(const std::filesystem::path& target);

// A working copy carries a mark that only this program writes: its name is the prefix, six
// unique letters or digits, '-' and the checksum of the image it is to become
// (".B.IMG.kvr-install-a1B2c3-1F2E3D4C"), and while it is written it ends in a trailer that
// names that image's size and checksum; the trailer is cut off once the image is whole, just
// before the copy is renamed over the image. A copy is this program's when its name has that
// form and either its trailer stands at the image's size or it holds the image of its name.
std::string working_copy_suffix(const content_mark& image);
std::string working_copy_trailer(const content_mark& image);

}  // namespace install
