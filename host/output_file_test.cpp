/*
 * Runs output_file against real files, links, devices, FIFOs, a socket and /proc names, checking
 * both the returned failure and what then stands under the name. Most cases go through the
 * fixture's write, which opens and commits in one go and folds a failure of either step into one
 * optional string. The last test calls the steps apart, so that the name can change between them.
 * Folder listings show whether a temporary file was left behind.
 */
#include "host/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "tests/support/files.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temporary_folder.h"

namespace kvr {
namespace {

namespace fs = std::filesystem;

// The escape byte tells the routes apart: files and pipes must receive these 18 bytes unchanged, a
// terminal must not.
constexpr std::string_view written = "new \x1b[2J contents\n";

class output_file_test : public testing::Test {
 protected:
  fs::path path(const std::string& name) const { return folder_.path() / name; }

  // Opens `name` and writes `written` into it: nothing on success, else what
  // went wrong, as a message puts it.
  std::optional<std::string> write(const fs::path& name) {
    output_file::opening output = output_file::open(name);
    // A failure from open carries its prefix ("cannot be created: ..."), while one from commit is
    // the bare reason, so the expected text also shows which step failed.
    if (!output.file) return output.failure;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(written.data());
    return output.file->commit({bytes, written.size()});
  }

  test_support::temporary_folder folder_{"kvr_output"};
};

// Anything else that a test opens for a moment.
struct descriptor {
  explicit descriptor(int number) : number(number) {}
  ~descriptor() { ::close(number); }
  // Resolves only within this process and while `number` is open.
  std::string in_proc() const { return "/proc/self/fd/" + std::to_string(number); }
  int number;
};

TEST_F(output_file_test, replaces_files_and_links_to_files) {
  test_support::write_file(path("kept"), "kept");
  struct row {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const row rows[] = {
      {"a new name", [](const fs::path&) {}},
      {"a regular file", [](const fs::path& name) { test_support::write_file(name, "old"); }},
      {"a link to a file", [&](const fs::path& name) { fs::create_symlink(path("kept"), name); }},
      {"a link to nothing", [&](const fs::path& name) { fs::create_symlink(path("none"), name); }},
  };
  for (const row& r : rows) {
    const fs::path name = path("OUT.KVR");
    r.make(name);
    EXPECT_EQ(write(name), std::nullopt) << r.what;
    // symlink_status does not follow links, so a link left in place fails here even if it leads to
    // a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << r.what;
    EXPECT_EQ(test_support::read_file(name), written) << r.what;
    // Frees the name, since each row's `make` expects nothing there.
    fs::remove(name);
  }
  EXPECT_EQ(test_support::read_file(path("kept")), "kept");
  // Also shows that the dangling link's target "none" was not created.
  EXPECT_EQ(test_support::file_names(folder_.path()), std::vector<std::string>{"kept"});
}

// What arrives at a FIFO's reader (opened without waiting) until its writer
// closes it, or until no byte has come for ten seconds.
std::string read_within_limit(int fifo) {
  std::string bytes;
  for (;;) {
    pollfd ready{fifo, POLLIN, 0};
    // Zero is the time limit and -1 an error; both end the wait as a failure.
    if (::poll(&ready, 1, 10'000) != 1) {
      ADD_FAILURE() << "nothing more was written to the FIFO";
      return bytes;
    }
    char buffer[256];
    // The 18 bytes of `written` fit in one read; the next round then reads 0 with POLLHUP set and
    // returns.
    const ssize_t n = ::read(fifo, buffer, sizeof buffer);
    if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    // Hung up: the writer came and went, and every byte is read.
    if (n <= 0 && (ready.revents & POLLHUP) != 0) return bytes;
  }
}

TEST_F(output_file_test, writes_through_devices_and_fifos) {
  fs::create_symlink("/dev/null", path("null.KVR"));
  EXPECT_EQ(write(path("null.KVR")), std::nullopt);
  // Replacing would have renamed a regular file over the link.
  EXPECT_TRUE(fs::is_symlink(path("null.KVR")));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  // Where mknod is not permitted, this case is skipped, not failed.
  if (::mknod(path("node").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {  // as root only
    EXPECT_EQ(write(path("node")), std::nullopt);
    EXPECT_TRUE(fs::is_character_file(path("node")));
  }

  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  // Opened before the write, so that the write finds its reader; read with a
  // time limit, so that a write that never comes fails the test rather than
  // holding it.
  const descriptor fifo_reader(::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  auto reader =
      std::async(std::launch::async, [&] { return read_within_limit(fifo_reader.number); });
  EXPECT_EQ(write(path("fifo")), std::nullopt);
  // Returns once write has closed its end, because the reader stops at the hang-up.
  EXPECT_EQ(reader.get(), written);
  EXPECT_TRUE(fs::is_fifo(path("fifo")));

  // A pipe this process has open, by its name in /proc.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const descriptor read_end(pipe_ends[0]), write_end(pipe_ends[1]);
  EXPECT_EQ(write(write_end.in_proc()), std::nullopt);
  pollfd ready{read_end.number, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10'000), 1) << "nothing was written to the pipe";
  // Reads an exact count, because write_end stays open here: no hang-up would come, and
  // read_within_limit would run into its time limit.
  std::string through_pipe(written.size(), '\0');
  EXPECT_EQ(::read(read_end.number, through_pipe.data(), through_pipe.size()),
            static_cast<ssize_t>(written.size()));
  EXPECT_EQ(through_pipe, written);
}

// A terminal gets text from files escaped, whichever way it is named.
TEST_F(output_file_test, escapes_what_it_writes_to_a_terminal) {
  test_support::pseudo_terminal terminal;
  // A duplicate, so that terminal_side closes only its own number.
  const descriptor terminal_side(::dup(terminal.terminal()));
  EXPECT_EQ(write(terminal_side.in_proc()), std::nullopt);
  // The single escape byte arrives as the two characters ^[.
  EXPECT_EQ(terminal.arrived(), "new ^[[2J contents\n");
}

TEST_F(output_file_test, reports_a_device_that_fails_the_write) {
  fs::create_symlink("/dev/full", path("full.KVR"));
  // /dev/full can be opened but fails every write with ENOSPC, so the reason comes from commit.
  EXPECT_EQ(write(path("full.KVR")), "No space left on device");
  EXPECT_TRUE(fs::is_symlink(path("full.KVR")));
}

TEST_F(output_file_test, refuses_what_it_must_not_replace) {
  fs::create_directory(path("folder"));
  fs::create_symlink(path("folder"), path("to_folder"));
  const descriptor socket(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // copy adds no terminator; the zeroed address and the byte held back supply it.
  path("socket").string().copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(socket.number, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  test_support::write_file(path("open"), "open");
  const descriptor open_file(::open(path("open").c_str(), O_RDWR));
  // Searches upwards for a number with nothing open, for which F_GETFD gives -1.
  int unused = 1000;
  while (::fcntl(unused, F_GETFD) != -1) ++unused;
  const std::string closed = "/proc/self/fd/" + std::to_string(unused);
  // Unlike `closed` itself, this link exists, so lstat succeeds and the refusal comes from
  // following it, with different words.
  fs::create_symlink(closed, path("to_closed"));
  const std::string other_open =
      "cannot be written: it leads through /proc to a file open in this process other than "
      "standard output or standard error; name the file itself";
  struct row {
    fs::path name;
    std::string failure;
  };
  // The last two rows fail at different steps: a missing folder passes as a new name until the
  // temporary file cannot be created, while a file used as a folder is refused when the name is
  // examined.
  const row rows[] = {
      {path("folder"), "cannot be written: it is a folder"},
      {path("to_folder"), "cannot be written: it leads to a folder"},
      {path("socket"), "cannot be written: it is a socket"},
      {open_file.in_proc(), other_open},
      {"/dev/fd/" + std::to_string(open_file.number), other_open},
      {closed, "cannot be written: it names no open file"},
      {path("to_closed"), "cannot be written: it leads to no open file"},
      {path("none/OUT.KVR"), "cannot be created: No such file or directory"},
      {path("open/OUT.KVR"), "cannot be created: Not a directory"},
  };
  // Taken after all the setup, so any difference later was made by the writes.
  const auto listing = test_support::file_names(folder_.path());
  for (const row& r : rows) EXPECT_EQ(write(r.name), r.failure) << r.name;
  EXPECT_EQ(test_support::file_names(folder_.path()), listing);
  EXPECT_TRUE(fs::is_directory(path("folder")));
  EXPECT_TRUE(fs::is_socket(path("socket")));
  // The refused /proc names lead to this file, which must not have been truncated.
  EXPECT_EQ(test_support::read_file(path("open")), "open");
}

// What took a file's name while it was written is not replaced.
TEST_F(output_file_test, keeps_a_fifo_that_took_the_name_meanwhile) {
  test_support::write_file(path("OUT.KVR"), "old");
  output_file::opening output = output_file::open(path("OUT.KVR"));
  ASSERT_TRUE(output.file);
  // mkfifo fails on an existing name, so the old file goes first.
  fs::remove(path("OUT.KVR"));
  ASSERT_EQ(::mkfifo(path("OUT.KVR").c_str(), 0600), 0);
  // The temporary file is already written and closed when replace looks at the name again and
  // finds the FIFO.
  EXPECT_EQ(output.file->commit({}), "it is a FIFO");
  EXPECT_TRUE(fs::is_fifo(path("OUT.KVR")));
  // The refusal also removed the temporary file.
  EXPECT_EQ(test_support::file_names(folder_.path()), std::vector<std::string>{"OUT.KVR"});
}

}  // namespace
}  // namespace kvr
