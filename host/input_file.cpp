#include "host/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/file_kind.h"

namespace kvr {

namespace {

std::string not_regular(mode_t mode) {
  return "is " + std::string(file_kind(mode)) + ", not a regular file";
}

class owned_descriptor {
 public:
  explicit owned_descriptor(int descriptor) : descriptor_(descriptor) {}
  owned_descriptor(const owned_descriptor&) = delete;
  owned_descriptor& operator=(const owned_descriptor&) = delete;
  ~owned_descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

}  // namespace

input_file_bytes read_regular_file(const std::string& name, std::size_t limit) {
  // The name is looked at before it is opened, so that no device is opened;
  // the open does not wait for a FIFO's writer should the name have become
  // one since, and what was opened is looked at again.
  struct stat named {};
  if (::stat(name.c_str(), &named) != 0) {
    return {std::nullopt, "cannot be opened: " + std::string(std::strerror(errno))};
  }
  if (!S_ISREG(named.st_mode)) return {std::nullopt, not_regular(named.st_mode)};
  const owned_descriptor file(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  if (file.get() < 0 || ::fstat(file.get(), &opened) != 0) {
    return {std::nullopt, "cannot be opened: " + std::string(std::strerror(errno))};
  }
  if (!S_ISREG(opened.st_mode)) return {std::nullopt, not_regular(opened.st_mode)};

  std::vector<std::uint8_t> bytes(
      std::min<std::size_t>(limit, static_cast<std::size_t>(opened.st_size) + 1));
  std::size_t filled = 0;
  while (filled < limit) {
    // The file may have grown since it was looked at.
    if (filled == bytes.size()) bytes.resize(std::min(limit, bytes.size() * 2 + 4096));
    const ssize_t n = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {std::nullopt, "cannot be read: " + std::string(std::strerror(errno))};
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return {std::move(bytes), {}};
}

}  // namespace kvr
