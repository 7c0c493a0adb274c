#include "compiler/compilation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/host_streams.h"
#include "tests/support/files.h"
#include "tests/support/temporary_folder.h"

namespace kvr {
namespace {

// A source handed over in the given blocks, whose next read then fails (or
// ends, when `fails` is false).
class failing_source final : public source_bytes {
 public:
  failing_source(std::vector<std::string_view> blocks, bool fails)
      : blocks_(std::move(blocks)), fails_(fails) {}
  std::span<const char> next_block() override {
    if (next_ < blocks_.size()) return blocks_[next_++];
    failed_ = fails_;
    return {};
  }
  bool read_failed() const override { return failed_; }

 private:
  std::vector<std::string_view> blocks_;
  std::size_t next_ = 0;
  bool fails_;
  bool failed_ = false;
};

// What was read before a failure may well be a whole source; the program
// would then lack whatever the rest of the file defines.
TEST(compilation, a_source_whose_reading_fails_is_not_compiled_into_a_program) {
  const std::vector<std::string_view> blocks = {"m: menu (item ('Save', keys ('/fs' [en",
                                                "ter])))\n"};
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the read fails" : "the file ends");
    failing_source source(blocks, fails);
    string_sink out;
    program_bytes program;
    compile_options options;
    options.source_name = "MENUS.KVR";
    compilation run(source, out, options);
    EXPECT_EQ(run.compile(program), !fails);
    EXPECT_EQ(run.report().error_count(), fails ? 1 : 0);
    EXPECT_EQ(program.bytes().empty(), fails);
    EXPECT_EQ(
        out.text().find("Input file MENUS.KVR could not be read to its end") != std::string::npos,
        fails)
        << out.text();
  }
}

// Reading the process's own memory from address 0 fails: a file that opens
// but cannot be read.
TEST(file_source, tells_a_failed_read_from_the_end_of_the_file) {
  test_support::temporary_folder folder;
  const auto path = folder.path() / "A.KVR";
  test_support::write_file(path, "m: menu (item ('a', menu (m)))\n");
  std::string_view not_a_file;
  std::optional<file_source> whole = file_source::open(path, not_a_file);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->next_block().size(), 31u);
  EXPECT_TRUE(whole->next_block().empty());
  EXPECT_FALSE(whole->read_failed());

  std::optional<file_source> unreadable = file_source::open("/proc/self/mem", not_a_file);
  ASSERT_TRUE(unreadable);
  EXPECT_TRUE(unreadable->next_block().empty());
  EXPECT_TRUE(unreadable->read_failed());
}

// A source is a file: a device would be read for ever, so it is refused
// before a byte is read, as a folder is; a FIFO is read as it comes.
TEST(file_source, refuses_devices_and_folders_and_reads_fifos) {
  test_support::temporary_folder folder;
  const auto link = folder.path() / "ZERO.KVR";
  std::filesystem::create_symlink("/dev/zero", link);
  const struct {
    std::filesystem::path name;
    std::string_view kind;
  } refused[] = {{"/dev/zero", "a character device"},
                 {link, "a character device"},
                 {folder.path(), "a folder"}};
  for (const auto& c : refused) {
    std::string_view not_a_file;
    EXPECT_FALSE(file_source::open(c.name, not_a_file)) << c.name;
    EXPECT_EQ(not_a_file, c.kind) << c.name;
  }

  const auto fifo = folder.path() / "PIPE.KVR";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open for writing, the FIFO opens for reading without waiting.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "m:", 2), 2);
  std::string_view not_a_file;
  std::optional<file_source> piped = file_source::open(fifo, not_a_file);
  ::close(writer);
  ASSERT_TRUE(piped);
  EXPECT_TRUE(not_a_file.empty());
  EXPECT_EQ(piped->next_block().size(), 2u);
}

}  // namespace
}  // namespace kvr
