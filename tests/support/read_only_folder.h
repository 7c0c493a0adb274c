#pragma once

// Test support: a folder that nobody may write into, also when the tests run as root (as CI
// does), whom file permissions do not stop.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace test_support {

// For as long as it lives, `folder` takes no new file: an ordinary user loses the permission to
// write there; for root, an empty read-only file system is mounted on it. refused() says why
// when the kernel allows neither, and the folder is then as it was.
class read_only_folder {
 public:
  explicit read_only_folder(const std::filesystem::path& folder) : folder_(folder) {
    if (::geteuid() != 0) {
      std::filesystem::permissions(
          folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
      return;
    }
    mounted_ = ::mount("kvr-read-only", folder_.c_str(), "tmpfs", MS_RDONLY, "size=16k") == 0;
    if (!mounted_) {
      refused_ =
          std::string("this kernel refuses root a read-only mount here: ") + std::strerror(errno);
    }
  }
  ~read_only_folder() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    if (::geteuid() != 0) {
      std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    }
  }
  read_only_folder(const read_only_folder&) = delete;
  read_only_folder& operator=(const read_only_folder&) = delete;

  const std::string& refused() const { return refused_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string refused_;
};

}  // namespace test_support
