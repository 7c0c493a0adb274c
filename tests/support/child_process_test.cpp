/*
 * Checks run_child against real system programs: first with large streams in all directions at
 * once, then with shell characters in arguments, a program that does not exist and a child killed
 * by a signal.
 */
#include "tests/support/child_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace test_support {
namespace {

using ::testing::HasSubstr;

TEST(run_child, feeds_input_and_keeps_output_errors_and_status_apart) {
  // More than a pipe holds, so a runner that waited on one stream while the child filled another
  // would hang here.
  const std::string input(1 << 20, 'x');
  const child_run run =
      run_child("sh", {"-c", "wc -c; echo \"$ONLY\" >&2; head -c 200000 /dev/zero >&2; exit 3"},
                {"ONLY=given", "PATH=/usr/bin:/bin"}, input);

  EXPECT_TRUE(run.started);
  EXPECT_FALSE(run.succeeded());
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.output, "1048576\n");
  EXPECT_EQ(run.errors.substr(0, 6), "given\n");
  // Six bytes of "given\n" and 200000 zero bytes, which also shows that zeros survive.
  EXPECT_EQ(run.errors.size(), 6u + 200000u);
}

TEST(run_child, never_uses_a_shell_and_reports_a_program_it_cannot_start) {
  // The empty environment has no PATH, yet echo is found through the caller's.
  const child_run literal = run_child("echo", {"$HOME; rm -rf /tmp/nothing", "*"}, {});
  EXPECT_TRUE(literal.succeeded());
  EXPECT_EQ(literal.output, "$HOME; rm -rf /tmp/nothing *\n");

  const child_run missing = run_child("no-such-program-kvr", {}, {});
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.succeeded());
  EXPECT_THAT(missing.errors, HasSubstr("no-such-program-kvr"));

  // The shell kills itself, so it counts as started but has no exit code.
  const child_run killed = run_child("sh", {"-c", "kill -9 $$"}, {});
  EXPECT_TRUE(killed.started);
  EXPECT_EQ(killed.status, -1);
}

}  // namespace
}  // namespace test_support
