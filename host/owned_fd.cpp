/*
 * Sets fd_ to -1 before ::close runs, so a repeated call or the destructor finds nothing left to
 * close.
 */
#include "host/owned_fd.h"

#include <unistd.h>

namespace kvr {

owned_fd& owned_fd::operator=(owned_fd&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

owned_fd::~owned_fd() { close(); }

bool owned_fd::close() {
  if (fd_ < 0) return true;
  return ::close(std::exchange(fd_, -1)) == 0;
}

}  // namespace kvr
