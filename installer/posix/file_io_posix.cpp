/*
 * Moves whole buffers between memory and files, and packs host times into DOS date words;
 * write_all_sparse moves the descriptor's offset, while read_all uses pread and leaves it alone.
 */
#include "installer/posix/file_io_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace install {

bool write_all_sparse(int fd, std::span<const std::uint8_t> bytes) {
  constexpr std::size_t block = 4096;
  const auto zero = [&](std::size_t at) {
    const std::size_t end = std::min(at + block, bytes.size());
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end),
                       [](std::uint8_t b) { return b == 0; });
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    const bool hole = zero(at);
    // Neighbouring blocks of one kind join into a run: two zero blocks, then two of data, give one
    // seek to 8192 and one write of 8192 bytes.
    std::size_t end = std::min(at + block, bytes.size());
    while (end < bytes.size() && zero(end) == hole) end = std::min(end + block, bytes.size());
    if (hole) {
      if (lseek(fd, static_cast<off_t>(end), SEEK_SET) < 0) return false;
    } else if (!write_all(fd, bytes.subspan(at, end - at))) {
      return false;
    }
    at = end;
  }
  // Seeking past the end does not lengthen a file, so a hole at the end needs this.
  return ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
}

bool read_all(int fd, std::span<std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count =
        pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (count < 0 && errno == EINTR) continue;
    // A count of 0 means the file ended before the buffer was full.
    if (count <= 0) return false;
    done += static_cast<std::size_t>(count);
  }
  return true;
}

dos_timestamp dos_time_of(std::time_t moment) {
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr || local.tm_year < 80) return {};
  // 15 March 1991 gives 11 << 9 | 3 << 5 | 15 = 5743; seconds are kept in steps of two.
  return {
      static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                 local.tm_mday),
      static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2))};
}

}  // namespace install
