#include "installer/posix/release_folder_posix.h"

#include <sys/stat.h>

namespace install {

namespace fs = std::filesystem;

bool within_release_folder(const fs::path& folder, const fs::path& release) {
  struct stat wanted {};
  std::error_code error;
  const fs::path start = fs::canonical(folder, error);
  if (error || ::stat(release.c_str(), &wanted) != 0) return false;
  for (fs::path at = start;; at = at.parent_path()) {
    struct stat here {};
    if (::stat(at.c_str(), &here) == 0 && here.st_dev == wanted.st_dev &&
        here.st_ino == wanted.st_ino) {
      return true;
    }
    if (at == at.parent_path()) return false;
  }
}

}  // namespace install
