/*
 * Reads a source file through one owned descriptor and one reused buffer, refusing folders and
 * devices before the first read.
 */
#include "compiler/host_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/file_kind.h"

namespace kvr {

std::optional<file_source> file_source::open(const std::filesystem::path& name,
                                             std::string_view& not_a_file) {
  const int descriptor = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    // The close below may overwrite errno, which the caller reads for its message.
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return std::nullopt;
  }
  // A device would be read for ever (/dev/zero) or wait for a person (/dev/tty).
  if (S_ISDIR(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
    not_a_file = file_kind(status.st_mode);
    ::close(descriptor);
    return std::nullopt;
  }
  return file_source(descriptor);
}

file_source::file_source(int descriptor)
    : descriptor_(descriptor), buffer_(std::make_unique_for_overwrite<block>()) {}

file_source::file_source(file_source&& other) noexcept
    : descriptor_(other.descriptor_), failed_(other.failed_), buffer_(std::move(other.buffer_)) {
  // Leaves the descriptor with one owner: the moved-from object's destructor skips a negative one.
  other.descriptor_ = -1;
}

file_source::~file_source() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

// Each call overwrites the block returned before it. An empty span means the end or an error, and
// read_failed() tells which.
std::span<const char> file_source::next_block() {
  for (;;) {
    const ssize_t got = ::read(descriptor_, buffer_->bytes, sizeof buffer_->bytes);
    if (got > 0) return {buffer_->bytes, static_cast<std::size_t>(got)};
    // A signal arrived before any byte did; the read is simply repeated.
    if (got < 0 && errno == EINTR) continue;
    failed_ = got < 0;
    return {};
  }
}

}  // namespace kvr
