/*
 * Writes a whole buffer to a descriptor and syncs folders, for files that must be complete on the
 * disk.
 */
#include "host/whole_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kvr {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count == 0) errno = ENOSPC;
    if (count <= 0) return false;
    // A partial write is no failure: the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace kvr
