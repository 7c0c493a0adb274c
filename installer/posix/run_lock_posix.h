#pragma once

#include <filesystem>
#include <string>
#include <utility>

namespace install {

// A file descriptor, closed when it goes.
class owned_fd {
 public:
  owned_fd() = default;
  explicit owned_fd(int fd) : fd_(fd) {}
  owned_fd(owned_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  owned_fd& operator=(owned_fd&& other) noexcept;
  owned_fd(const owned_fd&) = delete;
  owned_fd& operator=(const owned_fd&) = delete;
  ~owned_fd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; false when closing reported a failure.
  bool close();

 private:
  int fd_ = -1;
};

// How a run holds a disk: a destination alone, a release disk that others may read too.
enum class lock_kind { shared, exclusive };

// Takes the lock (flock) that keeps other runs of the installer off the file or folder open on
// fd for as long as it stays open. A run that holds it is given a moment to end; false when it
// has not ended by then.
bool lock_for_run(int fd, lock_kind kind);

// "B.IMG is in use by another installation: nothing was changed; try again once it has ended."
std::string in_use_message(const std::filesystem::path& what);

}  // namespace install
