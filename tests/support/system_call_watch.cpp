/*
 * Keeps one process-wide log of wrapped calls and a list of failures to inject, both behind one
 * mutex. With no watch alive, a wrapper goes straight to its real call; otherwise it finds the
 * path, hands the call to record(), and either returns -1 with errno set or goes on. The watch
 * object holds nothing itself: its constructor and destructor switch the shared state and empty
 * it. Watches must therefore not overlap, as a second one clears the first's log and the earliest
 * to end stops the recording.
 */
#include "tests/support/system_call_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>

namespace test_support {

namespace {

struct planned_failure {
  std::string name;
  std::string path_part;
  int error = 0;
};

// The one watch of the process: the wrapped calls come from anywhere.
struct watch_state {
  std::mutex lock;
  bool watching = false;
  std::vector<system_call> calls;
  std::vector<planned_failure> failures;
};

watch_state& state() {
  static watch_state the_state;
  return the_state;
}

std::string path_of(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t length = ::readlink(link, target, sizeof target);
  // readlink adds no terminating null, so the length bounds the string; a failed lookup gives an
  // empty path.
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

std::string path_at(int folder, const char* name) {
  // With AT_FDCWD a relative name is recorded as given. For a folder open at /tmp/a, "X" becomes
  // "/tmp/a/X".
  if (name[0] == '/' || folder == AT_FDCWD) return name;
  return path_of(folder) + "/" + name;
}

// Records the call; the error it is to fail with, or 0.
int record(system_call call) {
  watch_state& s = state();
  const std::lock_guard<std::mutex> hold(s.lock);
  // Tested again under the lock, since the watch may have ended after the wrapper asked.
  if (!s.watching) return 0;
  int error = 0;
  for (auto failure = s.failures.begin(); failure != s.failures.end(); ++failure) {
    if (failure->name == call.name && call.path.find(failure->path_part) != std::string::npos) {
      error = failure->error;
      // Each plan serves one call, earliest first, so two equal plans fail two successive matching
      // calls. Erasing invalidates the iterator, hence the break.
      s.failures.erase(failure);
      break;
    }
  }
  // Calls about to fail are logged too. The move comes after the search, which still reads the
  // call.
  s.calls.push_back(std::move(call));
  return error;
}

bool watching() {
  watch_state& s = state();
  const std::lock_guard<std::mutex> hold(s.lock);
  return s.watching;
}

}  // namespace

system_call_watch::system_call_watch() {
  watch_state& s = state();
  const std::lock_guard<std::mutex> hold(s.lock);
  s.watching = true;
  s.calls.clear();
  s.failures.clear();
}

system_call_watch::~system_call_watch() {
  watch_state& s = state();
  const std::lock_guard<std::mutex> hold(s.lock);
  s.watching = false;
  s.calls.clear();
  s.failures.clear();
}

void system_call_watch::fail_next(std::string_view name, int error, std::string_view path_part) {
  watch_state& s = state();
  const std::lock_guard<std::mutex> hold(s.lock);
  // The fields follow planned_failure's order, path before error, unlike the parameters.
  s.failures.push_back({std::string(name), std::string(path_part), error});
}

std::vector<system_call> system_call_watch::calls(std::string_view path_part) const {
  watch_state& s = state();
  const std::lock_guard<std::mutex> hold(s.lock);
  std::vector<system_call> chosen;
  for (const system_call& call : s.calls) {
    // A rename is found by its old or its new name, whereas record() matches failures against the
    // old one alone.
    if (call.path.find(path_part) != std::string::npos ||
        call.to.find(path_part) != std::string::npos) {
      chosen.push_back(call);
    }
  }
  return chosen;
}

std::string describe(const system_call& call) {
  return call.name + " " + call.path + (call.to.empty() ? "" : " -> " + call.to);
}

}  // namespace test_support

using test_support::record;
using test_support::watching;

extern "C" {

int __real_fsync(int fd);
int __real_close(int fd);
int __real_rename(const char* from, const char* to);
int __real_renameat(int from_folder, const char* from, int to_folder, const char* to);
ssize_t __real_write(int fd, const void* bytes, size_t count);

int __wrap_fsync(int fd) {
  if (!watching()) return __real_fsync(fd);
  if (const int error = record({"fsync", test_support::path_of(fd), {}})) {
    errno = error;
    return -1;
  }
  return __real_fsync(fd);
}

int __wrap_close(int fd) {
  if (!watching()) return __real_close(fd);
  // The path must be read before the real close, after which the descriptor no longer leads to the
  // file.
  const int error = record({"close", test_support::path_of(fd), {}});
  const int closed = __real_close(fd);
  if (error == 0) return closed;
  // Set after the real close, which could otherwise overwrite errno.
  errno = error;
  return -1;
}

int __wrap_rename(const char* from, const char* to) {
  if (!watching()) return __real_rename(from, to);
  if (const int error = record({"rename", from, to})) {
    errno = error;
    return -1;
  }
  return __real_rename(from, to);
}

int __wrap_renameat(int from_folder, const char* from, int to_folder, const char* to) {
  if (!watching()) return __real_renameat(from_folder, from, to_folder, to);
  // Logged as "rename", so a failure planned for "rename" catches both forms and one planned for
  // "renameat" matches nothing.
  if (const int error = record({"rename", test_support::path_at(from_folder, from),
                                test_support::path_at(to_folder, to)})) {
    errno = error;
    return -1;
  }
  return __real_renameat(from_folder, from, to_folder, to);
}

ssize_t __wrap_write(int fd, const void* bytes, size_t count) {
  if (!watching()) return __real_write(fd, bytes, count);
  // A planned failure returns before any byte is written.
  if (const int error = record({"write", test_support::path_of(fd), {}})) {
    errno = error;
    return -1;
  }
  return __real_write(fd, bytes, count);
}

}  // extern "C"
