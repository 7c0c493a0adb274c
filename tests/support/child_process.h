#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// What one run of an outside program gave back.
struct child_run {
  bool started = false;  // the program was found and started
  int status = -1;       // its exit status; -1 when it was killed or did not start
  std::string output;    // its standard output
  std::string errors;    // its standard error, or why it could not be started

  bool succeeded() const { return started && status == 0; }
};

// Runs `program` (looked up on PATH) with `arguments` and exactly `environment` ("NAME=value"
// entries), never through a shell, and waits for it. `input` is its whole standard input; its
// output and errors are kept apart. Nothing the program reads or writes can block the caller.
child_run run_child(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment, std::string_view input = {});

}  // namespace test_support
