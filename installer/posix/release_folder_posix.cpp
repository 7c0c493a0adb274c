/*
 * Climbs from a folder through ".." and compares device and inode at each level until the release
 * folder or the root is met. The overload for paths opens both folders and leaves the climb to the
 * one for descriptors; a failure on the way counts as not inside.
 */
#include "installer/posix/release_folder_posix.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "installer/posix/run_lock_posix.h"

namespace install {

namespace fs = std::filesystem;

namespace {

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

owned_fd open_folder(const fs::path& name) {
  return owned_fd(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

bool within_release_folder(const fs::path& folder, const fs::path& release) {
  const owned_fd opened = open_folder(folder);
  const owned_fd release_folder = open_folder(release);
  return opened.valid() && release_folder.valid() &&
         within_release_folder(opened.get(), release_folder.get());
}

bool within_release_folder(int folder, int release) {
  struct stat wanted {};
  if (::fstat(release, &wanted) != 0) return false;
  owned_fd parent;
  for (int at = folder;;) {
    struct stat here {};
    if (::fstat(at, &here) != 0) return false;
    if (same_file(here, wanted)) return true;
    owned_fd up(::openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat above {};
    // The root is its own parent, so an unchanged folder ends the climb.
    if (!up.valid() || ::fstat(up.get(), &above) != 0 || same_file(above, here)) return false;
    // This closes the previous level, which is no longer needed once its parent is open.
    parent = std::move(up);
    at = parent.get();
  }
}

}  // namespace install
