#pragma once

// The system calls of the host layer, seen from below. A test binary linked
// with kvr_watch_system_calls() (tests/support/CMakeLists.txt) has its calls
// of fsync, close, rename, renameat and write wrapped by the linker: while a
// system_call_watch lives, each is recorded with the file it concerns, and a
// call the test names fails as the system would fail it.

#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct system_call {
  std::string name;  // "fsync", "close", "rename", "write"
  std::string path;  // the file of the descriptor, or the name renamed
  std::string to;    // the new name of a rename
};

class system_call_watch {
 public:
  system_call_watch();
  system_call_watch(const system_call_watch&) = delete;
  system_call_watch& operator=(const system_call_watch&) = delete;
  ~system_call_watch();

  // The next call of `name` whose path holds `path_part` fails with `error`
  // (a close closes the descriptor all the same, as Linux does).
  void fail_next(std::string_view name, int error, std::string_view path_part = {});

  // The calls so far whose path holds `path_part`, in order.
  std::vector<system_call> calls(std::string_view path_part = {}) const;
};

// "fsync PATH", "rename PATH -> TO": for comparing a sequence of calls.
std::string describe(const system_call& call);

}  // namespace test_support
