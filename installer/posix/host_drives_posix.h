#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "installer/posix/drive_folders_posix.h"
#include "installer/posix/image_session_posix.h"

namespace install {

// The drives that the host command line maps, checked and claimed for the run before any
// question is asked: every folder drive but A: (the current folder) locked against other runs,
// and every disk image open through an image_session.
class host_drives {
 public:
  // Checks and locks the folders as `folders` opened them, so that what is checked and locked is
  // what the run changes; the locks last as long as those descriptors. False, with `problem`
  // saying why in a whole sentence, when a drive cannot be used: a folder that could not be
  // opened, that is the release folder or lies inside it, or that another run holds, or an image
  // that image_session refuses.
  bool open(const drive_folders& folders, const std::map<char, std::filesystem::path>& images,
            std::string& problem);

  image_session& images() { return images_; }

 private:
  image_session images_;
};

}  // namespace install
