/*
 * Runs read_regular_file() on real files, a device and a folder, and checks the bytes it gives or
 * the exact words of its refusal. The FIFO test makes the call on another thread, so that a read
 * that blocks is reported as a failure.
 */
#include "host/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "tests/support/files.h"
#include "tests/support/temporary_folder.h"

namespace kvr {
namespace {

// A failed read and an empty file both give "", so the empty file is checked through `bytes`
// itself.
std::string text_of(const input_file_bytes& read) {
  return read.bytes ? std::string(read.bytes->begin(), read.bytes->end()) : "";
}

TEST(input_file, reads_a_regular_file_up_to_the_limit) {
  test_support::temporary_folder folder;
  const std::string name = (folder.path() / "MENU.COM").string();
  test_support::write_file(name, "0123456789");
  EXPECT_EQ(text_of(read_regular_file(name, 100)), "0123456789");
  EXPECT_EQ(text_of(read_regular_file(name, 4)), "0123");
  test_support::write_file(name, "");
  const input_file_bytes empty = read_regular_file(name, 100);
  // An empty file is a success with no bytes, not a refusal.
  ASSERT_TRUE(empty.bytes);
  EXPECT_TRUE(empty.bytes->empty());
}

TEST(input_file, refuses_what_is_not_a_regular_file) {
  test_support::temporary_folder folder;
  struct row {
    std::string name;
    std::string failure;
  };
  const row rows[] = {
      {"/dev/zero", "is a character device, not a regular file"},
      {folder.path().string(), "is a folder, not a regular file"},
      {(folder.path() / "absent").string(), "cannot be opened: No such file or directory"},
  };
  for (const row& r : rows) {
    const input_file_bytes read = read_regular_file(r.name, 100);
    EXPECT_FALSE(read.bytes) << r.name;
    EXPECT_EQ(read.failure, r.failure) << r.name;
  }
}

// A FIFO with no writer would hold a reader forever: it is refused at once.
TEST(input_file, refuses_a_fifo_without_waiting_for_its_writer) {
  test_support::temporary_folder folder;
  const std::string name = (folder.path() / "MENU.COM").string();
  ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
  auto reading = std::async(std::launch::async, [&] { return read_regular_file(name, 100); });
  // The ten seconds are only an upper bound: the wait ends as soon as the read returns. Without
  // the branch below, get() would wait as long as the read does.
  if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the read waits for a writer";
    // Lets the blocked read end, so that the test can.
    const int writer = ::open(name.c_str(), O_WRONLY);
    ::close(writer);
  }
  const input_file_bytes read = reading.get();
  EXPECT_FALSE(read.bytes);
  EXPECT_EQ(read.failure, "is a FIFO, not a regular file");
}

}  // namespace
}  // namespace kvr
