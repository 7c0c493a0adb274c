#include "installer/posix/run_lock_posix.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace install {

namespace {

// Long enough for a run that is just committing to finish, short enough that a user left
// waiting behind a run at its questions hears of it at once.
constexpr auto patience = std::chrono::seconds(2);
constexpr auto between_tries = std::chrono::milliseconds(20);

}  // namespace

bool lock_for_run(int fd, lock_kind kind) {
  const int operation = (kind == lock_kind::shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  const auto give_up = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (flock(fd, operation) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(between_tries);
  }
}

std::string in_use_message(const std::filesystem::path& what) {
  return what.string() +
         " is in use by another installation: nothing was changed; try again once it has ended.";
}

}  // namespace install
