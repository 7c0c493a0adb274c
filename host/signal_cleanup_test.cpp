#include "host/signal_cleanup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temporary_folder.h"

namespace kvr {
namespace {

// A child process registers one file for each name, withdraws some, and is
// ended by the signal; the parent looks at what is left.
TEST(signal_cleanup, removes_every_registered_file_however_many) {
  constexpr int file_count = 40;
  const std::vector<int> withdrawn = {0, 3, 17, 39};  // first, middle and last of the list
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    const test_support::temporary_folder folder("kvr_signal");
    const auto name = [&](int i) { return (folder.path() / ("f" + std::to_string(i))).string(); };
    for (int i = 0; i < file_count; ++i) test_support::write_file(name(i), "x");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(signal_number, SIG_DFL);  // in case the test runs with it ignored
      install_signal_cleanup();
      // Grown one at a time, so that entries move while registered.
      std::vector<std::optional<signal_cleanup_entry>> entries;
      for (int i = 0; i < file_count; ++i) entries.emplace_back(signal_cleanup_entry(name(i)));
      for (const int i : withdrawn) entries[i].reset();
      ::raise(signal_number);
      ::_exit(0);  // not reached: the signal ends the child
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
        << "signal " << signal_number << ": the child did not end by it";
    std::vector<std::string> expected;
    for (const int i : withdrawn) expected.push_back("f" + std::to_string(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test_support::file_names(folder.path()), expected) << "signal " << signal_number;
  }
}

}  // namespace
}  // namespace kvr
