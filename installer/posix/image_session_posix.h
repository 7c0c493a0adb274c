#pragma once

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "installer/posix/image_drive_posix.h"
#include "installer/posix/image_file_posix.h"

namespace install {

// The disk images that a run uses as drives, open and locked for the whole run: drive A:, the
// release disk, only read; every other one changed in memory and written back whole when the
// run commits, so an image changes only when the whole installation succeeded.
class image_session {
 public:
  // Opens every image, before any question is asked. False, with `problem` saying why in a whole
  // sentence, when one cannot be used: it is missing, not a sound FAT image, held by another
  // run, the same image as another drive, or, to be changed, read-only, hard-linked elsewhere or
  // in the release folder `release` (empty when the release disk is itself an image).
  bool open(const std::map<char, std::filesystem::path>& images,
            const std::filesystem::path& release, std::string& problem);

  image_drives& drives() { return drives_; }
  // The working copies that killed runs had left beside the images, removed by open(), and the
  // files that only look like such copies, left as they are.
  const image_file::leftovers& leftovers() const { return leftovers_; }

 private:
  std::string commit();

  std::deque<image_file> files_;  // a deque keeps the volumes where the drives point
  image_file::leftovers leftovers_;
  image_drives drives_;
};

}  // namespace install
