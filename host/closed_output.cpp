#include "host/closed_output.h"

#include <poll.h>
#include <sys/stat.h>

namespace kvr {

bool reader_went_away(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return false;
  if (!S_ISFIFO(status.st_mode) && !S_ISSOCK(status.st_mode)) return false;
  // A pipe with no reader polls as an error; a socket whose peer closed, as hung up.
  pollfd watched{descriptor, POLLOUT, 0};
  return ::poll(&watched, 1, 0) == 1 && (watched.revents & (POLLERR | POLLHUP)) != 0;
}

}  // namespace kvr
