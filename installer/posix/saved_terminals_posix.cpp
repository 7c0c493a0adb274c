/*
 * Keeps one entry for each descriptor under a mutex; forget it before closing, or restore_all
 * could reach another file that reuses the number.
 */
#include "installer/posix/saved_terminals_posix.h"

namespace install {

void saved_terminals::remember(int fd, const termios& settings) {
  const std::lock_guard lock(mutex_);
  saved_[fd] = settings;
}

void saved_terminals::forget(int fd) {
  const std::lock_guard lock(mutex_);
  saved_.erase(fd);
}

void saved_terminals::restore_all() {
  const std::lock_guard lock(mutex_);
  for (const auto& [fd, settings] : saved_) tcsetattr(fd, TCSANOW, &settings);
}

}  // namespace install
