#pragma once

#include <deque>
#include <filesystem>
#include <map>
#include <string>

#include "installer/posix/fat_image.h"
#include "installer/posix/image_drive_posix.h"
#include "installer/posix/image_transaction.h"
#include "installer/posix/signal_guard_posix.h"

namespace install {

// The disk images that a run uses as drives: drive A: read as it is, every other one changed
// through a transaction of its own, so that the images change only when the whole run succeeded.
class image_session {
 public:
  // Opens every image; false, with `problem` saying why in a whole sentence, when one cannot be
  // used. A signal that ends the program from now on removes the working copies first.
  bool open(const std::map<char, std::filesystem::path>& images, signal_guard* signals,
            std::string& problem);

  image_drives& drives() { return drives_; }

  // Puts every changed image in its place, with the signals held meanwhile; false, with
  // `problem` set, when one could not be (the images not yet replaced stay as they were).
  bool commit(std::string& problem);

 private:
  signal_guard* signals_ = nullptr;
  std::deque<fat_image> read_only_;  // a deque keeps the disks where the drives point
  std::deque<image_transaction> changed_;
  std::vector<std::string> working_copies_;
  image_drives drives_;
};

// Makes an empty floppy image and says how much the installer finds free on it, through the same
// drive and free-space arithmetic as an installation; the exit status.
int make_new_disk(const std::filesystem::path& image, std::uint32_t kilobytes);

}  // namespace install
