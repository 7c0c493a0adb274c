/*
 * Writes a file under a temporary name and moves it into place with a rename. create opens the
 * temporary file, and commit writes, syncs, closes and renames it, in that order. The object owns
 * both the descriptor and the temporary name; -1 and an empty string mean that there is nothing
 * left to release, which lets discard serve failures and the destructor alike.
 */
#include "compiler/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kvr {

std::optional<replacement_file> replacement_file::create(const std::filesystem::path& target) {
  // Everything that allocates comes first: once the temporary file exists,
  // nothing may throw before its owner does.
  std::filesystem::path owned_target = target;
  // The same folder means the same file system, which rename needs. mkstemp overwrites the six X's
  // in place, so this string then holds the real name.
  std::string temporary = target.string() + ".XXXXXX";
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) return std::nullopt;
  // mkstemp makes the file private; a menu program gets the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(descriptor, 0666 & ~mask);
  return replacement_file(std::move(owned_target), std::move(temporary), descriptor);
}

replacement_file::replacement_file(replacement_file&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      descriptor_(other.descriptor_) {
  // Leaves the source owning nothing; otherwise its destructor would close the descriptor and
  // delete the file.
  other.descriptor_ = -1;
  other.temporary_.clear();
}

replacement_file::~replacement_file() { discard(); }

void replacement_file::discard() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

std::optional<std::string> replacement_file::commit(std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(descriptor_, bytes.data() + written, bytes.size() - written);
    // A signal arrived before anything was written, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string reason = n < 0 ? std::strerror(errno) : "nothing written";
      discard();
      return reason;
    }
    written += static_cast<std::size_t>(n);
  }
  const int descriptor = descriptor_;
  // Given up before close, so that discard cannot close the same number twice.
  descriptor_ = -1;
  const bool synced = ::fsync(descriptor) == 0;
  // Saved now because close may change errno.
  const std::string sync_reason = synced ? "" : std::strerror(errno);
  if (::close(descriptor) != 0 || !synced) {
    const std::string reason = synced ? std::strerror(errno) : sync_reason;
    discard();
    return reason;
  }
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    discard();
    return reason;
  }
  // The temporary name no longer exists, so the destructor must not unlink it.
  temporary_.clear();
  return std::nullopt;
}

}  // namespace kvr
