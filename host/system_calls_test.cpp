// The host layer's files seen from below (tests/support/system_call_watch.h):
// the order of its system calls, and what a failed call does to the run.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/output_file.h"
#include "host/replacement_file.h"
#include "tests/support/files.h"
#include "tests/support/system_call_watch.h"
#include "tests/support/temporary_folder.h"

namespace kvr {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view new_bytes = "new program";

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> described(const std::vector<test_support::system_call>& calls) {
  std::vector<std::string> lines;
  for (const auto& call : calls) lines.push_back(test_support::describe(call));
  return lines;
}

class system_calls_test : public testing::Test {
 protected:
  fs::path target() const { return folder_.path() / "MENU.COM"; }
  std::string temporary() const { return (folder_.path() / "~KV").string(); }

  test_support::temporary_folder folder_{"kvr_system_calls"};
};

// The new program is on the disk before its name is: written, synced and
// closed under the temporary name, then renamed, then the folder synced so
// that the rename lasts.
TEST_F(system_calls_test, a_replaced_file_is_synced_before_it_is_renamed) {
  test_support::write_file(target(), "old");
  test_support::system_call_watch watch;
  std::optional<replacement_file> file = replacement_file::create(target());
  ASSERT_TRUE(file);
  ASSERT_EQ(file->commit(bytes_of(new_bytes)), std::nullopt);
  const std::vector<test_support::system_call> calls = watch.calls(folder_.path().string());
  ASSERT_EQ(calls.size(), 6u) << testing::PrintToString(described(calls));
  const std::string copy = calls[0].path;
  EXPECT_EQ(copy.rfind(temporary(), 0), 0u) << copy;
  EXPECT_EQ(described(calls),
            (std::vector<std::string>{"write " + copy, "fsync " + copy, "close " + copy,
                                      "rename " + copy + " -> " + target().string(),
                                      "fsync " + folder_.path().string(),
                                      "close " + folder_.path().string()}));
  EXPECT_EQ(test_support::read_file(target()), new_bytes);
}

// Each failure of a call that the new file's safety rests on fails the
// commit with the system's reason, leaves the earlier file as it was and
// removes the temporary file.
TEST_F(system_calls_test, a_failed_write_sync_close_or_rename_leaves_the_earlier_file) {
  const struct {
    const char* call;
    int error;
  } cases[] = {{"write", ENOSPC}, {"fsync", EIO}, {"close", EIO}, {"rename", EXDEV}};
  for (const auto& c : cases) {
    test_support::write_file(target(), "old");
    test_support::system_call_watch watch;
    watch.fail_next(c.call, c.error, temporary());
    std::optional<replacement_file> file = replacement_file::create(target());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->commit(bytes_of(new_bytes)), std::strerror(c.error)) << c.call;
    // Undone by the failed commit itself, not only once the file goes.
    EXPECT_EQ(test_support::read_file(target()), "old") << c.call;
    EXPECT_EQ(test_support::file_names(folder_.path()), std::vector<std::string>{"MENU.COM"})
        << c.call;
  }
}

// A device is written through and closed; the close is the last word on
// whether the bytes went, so its failure fails the output.
TEST_F(system_calls_test, a_device_that_fails_its_close_fails_the_output) {
  test_support::system_call_watch watch;
  watch.fail_next("close", EIO, "/dev/null");
  output_file::opening output = output_file::open("/dev/null");
  ASSERT_TRUE(output.file) << output.failure;
  EXPECT_EQ(output.file->commit(bytes_of(new_bytes)), std::strerror(EIO));
  EXPECT_EQ(described(watch.calls("/dev/null")),
            (std::vector<std::string>{"write /dev/null", "close /dev/null"}));
}

}  // namespace
}  // namespace kvr
