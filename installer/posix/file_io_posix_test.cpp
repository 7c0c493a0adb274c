#include "installer/posix/file_io_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temporary_folder.h"

namespace install {
namespace {

// A file's bytes as blocks of 4096: 'z' a block of zeros, 'd' one with data,
// 'p' a last, partial block of data, 'q' a last, partial block of zeros.
std::vector<std::uint8_t> blocks(const std::string& layout) {
  std::vector<std::uint8_t> bytes;
  for (char kind : layout) {
    const std::size_t size = kind == 'p' || kind == 'q' ? 1000 : 4096;
    const std::size_t start = bytes.size();
    bytes.resize(start + size, 0);
    // One byte is enough to make a block data: put it at the block's end.
    if (kind == 'd' || kind == 'p') bytes[start + size - 1] = 0xF6;
  }
  return bytes;
}

TEST(write_all_sparse, reads_back_the_same_bytes_however_zeros_and_data_lie) {
  test_support::temporary_folder folder;
  for (const std::string layout :
       {"", "d", "z", "zzz", "dzd", "zdz", "zzdd", "ddzzp", "dzq", "q"}) {
    SCOPED_TRACE(layout);
    const std::vector<std::uint8_t> bytes = blocks(layout);
    const auto path = folder.path() / ("F" + std::to_string(layout.size()) + layout);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(write_all_sparse(fd, bytes));
    ASSERT_EQ(::close(fd), 0);
    EXPECT_EQ(test_support::read_file(path), std::string(bytes.begin(), bytes.end()));
  }
}

// What makes it worth doing: an image that is mostly free space takes little
// room and little syncing.
TEST(write_all_sparse, leaves_the_zero_blocks_of_a_floppy_image_unwritten) {
  test_support::temporary_folder folder;
  const std::vector<std::uint8_t> bytes = blocks("d" + std::string(350, 'z') + "d");
  const auto path = folder.path() / "B.IMG";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(write_all_sparse(fd, bytes));
  ASSERT_EQ(fsync(fd), 0);
  struct stat status {};
  ASSERT_EQ(fstat(fd, &status), 0);
  ASSERT_EQ(::close(fd), 0);
  EXPECT_EQ(status.st_size, static_cast<off_t>(bytes.size()));
  EXPECT_LT(status.st_blocks * 512, static_cast<blkcnt_t>(bytes.size() / 4))
      << "every block was written";
}

}  // namespace
}  // namespace install
