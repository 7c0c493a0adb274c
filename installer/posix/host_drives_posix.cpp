#include "installer/posix/host_drives_posix.h"

#include <sys/stat.h>

#include <set>
#include <utility>

#include "installer/posix/release_folder_posix.h"

namespace install {

namespace fs = std::filesystem;

bool host_drives::open(const std::map<char, fs::path>& folders,
                       const std::map<char, fs::path>& images, std::string& problem) {
  // The release disk is the current folder unless it is an image.
  const fs::path release = images.count('A') ? fs::path() : fs::path(".");
  for (const auto& [letter, folder] : folders) {
    if (!release.empty() && within_release_folder(folder, release)) {
      problem = "Drive " + std::string(1, letter) + ": is " + folder.string() +
                ", which is in the release folder: the release disk is never changed, so "
                "install onto another disk.";
      return false;
    }
  }
  // A folder mapped to two drives is locked once: a second lock of this run's would wait for it.
  std::set<std::pair<dev_t, ino_t>> locked;
  for (const auto& [letter, folder] : folders) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0 &&
        !locked.insert({status.st_dev, status.st_ino}).second) {
      continue;
    }
    std::optional<folder_lock> lock = folder_lock::take(folder, problem);
    if (!lock) return false;
    locks_.push_back(std::move(*lock));
  }
  return images_.open(images, release, problem);
}

}  // namespace install
