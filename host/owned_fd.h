#pragma once

#include <utility>

namespace kvr {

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

}  // namespace kvr
