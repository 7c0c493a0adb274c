#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "installer/posix/image_session_posix.h"
#include "installer/posix/run_lock_posix.h"

namespace install {

// The drives that the host command line maps, checked and claimed for the run before any
// question is asked: every folder drive (A:, the current folder, aside) locked against other
// runs, and every disk image open through an image_session.
class host_drives {
 public:
  // False, with `problem` saying why in a whole sentence, when a drive cannot be used: a folder
  // that is the release folder or lies inside it, a folder or image another run holds, or an
  // image that image_session refuses.
  bool open(const std::map<char, std::filesystem::path>& folders,
            const std::map<char, std::filesystem::path>& images, std::string& problem);

  image_session& images() { return images_; }

 private:
  std::vector<folder_lock> locks_;
  image_session images_;
};

}  // namespace install
