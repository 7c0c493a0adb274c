#include "host/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/file_kind.h"
#include "host/whole_files.h"

namespace kvr {

namespace {

constexpr int name_attempts = 100;

// Eight characters and no extension: valid wherever the target's name is,
// also on a file system of 8.3 names, however long the target's name.
std::string temporary_file_name(int attempt) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t bits = static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(::getpid()) << 32) ^
                       (static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15u);
  bits ^= bits >> 31;
  bits *= 0xBF58476D1CE4E5B9u;
  bits ^= bits >> 29;
  constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = "~KV";
  for (int i = 0; i < 5; ++i, bits /= letters.size()) name += letters[bits % letters.size()];
  return name;
}

mode_t mode_for(const std::filesystem::path& target) {
  struct stat earlier {};
  if (::lstat(target.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode)) {
    return earlier.st_mode & 0777;  // never set-user-ID onto new contents
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A folder or device that took the target's name while the file was written
// stays: only a regular file or a link is replaced.
std::optional<std::string> refusal_to_replace(const std::filesystem::path& target) {
  struct stat now {};
  if (::lstat(target.c_str(), &now) != 0 || S_ISREG(now.st_mode) || S_ISLNK(now.st_mode)) {
    return std::nullopt;
  }
  return "it is " + std::string(file_kind(now.st_mode));
}

}  // namespace

std::optional<replacement_file> replacement_file::create(const std::filesystem::path& target,
                                                         std::string* failure) {
  // Everything that allocates comes first: once the temporary file exists,
  // nothing may throw before its owner does.
  std::filesystem::path owned_target = target;
  std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const mode_t mode = mode_for(target);
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    // Signals wait until the name is registered or withdrawn, so the handler
    // never removes a file of that name that this run did not create.
    held_signals held;
    signal_cleanup_entry temporary((target.parent_path() / temporary_file_name(attempt)).string());
    const int descriptor =
        ::open(temporary.path(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor >= 0) {
      ::fchmod(descriptor, mode);
      return replacement_file(std::move(owned_target), std::move(folder), std::move(temporary),
                              descriptor);
    }
    const int error = errno;
    if (error != EEXIST || attempt + 1 == name_attempts) {
      if (failure != nullptr) *failure = std::strerror(error);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

replacement_file::replacement_file(replacement_file&& other) noexcept
    : target_(std::move(other.target_)),
      folder_(std::move(other.folder_)),
      temporary_(std::move(other.temporary_)),
      descriptor_(other.descriptor_) {
  other.descriptor_ = -1;
}

replacement_file::~replacement_file() { discard(); }

void replacement_file::discard() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (temporary_.path() != nullptr) ::unlink(temporary_.path());
  temporary_.withdraw();
}

std::optional<std::string> replacement_file::write_and_close(std::span<const std::uint8_t> bytes) {
  if (!write_all(descriptor_, bytes)) return std::strerror(errno);
  const int descriptor = descriptor_;
  descriptor_ = -1;
  const bool synced = ::fsync(descriptor) == 0;
  const std::string sync_reason = synced ? "" : std::strerror(errno);
  if (::close(descriptor) != 0 || !synced) return synced ? std::strerror(errno) : sync_reason;
  return std::nullopt;
}

std::optional<std::string> replacement_file::write(std::span<const std::uint8_t> bytes) {
  if (auto failure = write_and_close(bytes)) {
    discard();
    return failure;
  }
  return std::nullopt;
}

std::optional<std::string> replacement_file::replace() {
  if (descriptor_ >= 0 || temporary_.path() == nullptr) {
    discard();
    return "the file was not written";
  }
  {
    held_signals held;
    if (auto refusal = refusal_to_replace(target_)) {
      discard();
      return refusal;
    }
    if (std::rename(temporary_.path(), target_.c_str()) != 0) {
      const std::string reason = std::strerror(errno);
      discard();
      return reason;
    }
    temporary_.withdraw();
  }
  // So that a crash right after the rename cannot bring the earlier file back.
  sync_folder(folder_);
  return std::nullopt;
}

std::optional<std::string> replacement_file::refusal(const std::filesystem::path& target) {
  return refusal_to_replace(target);
}

std::optional<std::string> replacement_file::commit(std::span<const std::uint8_t> bytes) {
  if (auto failure = write(bytes)) return failure;
  return replace();
}

}  // namespace kvr
