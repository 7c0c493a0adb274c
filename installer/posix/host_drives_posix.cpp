#include "installer/posix/host_drives_posix.h"

#include <sys/stat.h>

#include <cstring>
#include <set>
#include <utility>

#include "installer/posix/release_folder_posix.h"

namespace install {

namespace fs = std::filesystem;

bool host_drives::open(const drive_folders& folders, const std::map<char, fs::path>& images,
                       std::string& problem) {
  // The release disk is the current folder unless it is an image.
  const bool release_is_folder = images.count('A') == 0;
  // A folder mapped to two drives is locked once: a second lock of this run's would wait for it.
  std::set<std::pair<dev_t, ino_t>> locked;
  for (const char letter : folders.letters()) {
    if (letter == 'A') continue;
    const std::string name = folders.name(letter).string();
    const int folder = folders.folder(letter);
    struct stat status {};
    if (folder < 0 || ::fstat(folder, &status) != 0) {
      problem = "Cannot open the folder " + name + ": " +
                std::strerror(folder < 0 ? folders.opening_error(letter) : errno) + ".";
      return false;
    }
    if (release_is_folder && within_release_folder(folder, folders.folder('A'))) {
      problem = "Drive " + std::string(1, letter) + ": is " + name +
                ", which is in the release folder: the release disk is never changed, so "
                "install onto another disk.";
      return false;
    }
    if (locked.insert({status.st_dev, status.st_ino}).second &&
        !lock_for_run(folder, lock_kind::exclusive)) {
      problem = in_use_message(name);
      return false;
    }
  }
  return images_.open(images, release_is_folder ? fs::path(".") : fs::path(), problem);
}

}  // namespace install
