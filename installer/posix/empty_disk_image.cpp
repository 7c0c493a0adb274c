#include "installer/posix/empty_disk_image.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "installer/posix/child_process_posix.h"
#include "installer/posix/fat_image.h"

namespace install {

namespace fs = std::filesystem;

namespace {

std::string size_list() {
  std::string text;
  for (std::uint32_t size : standard_floppy_sizes) {
    text += (text.empty() ? "" : ", ") + std::to_string(size);
  }
  return text;
}

// The process's file-creation mask, read without changing it.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  return 022;
}

// Formats the temporary file and gives it the mode a new file gets; empty, or why not.
std::string format(const std::string& temporary, std::uint32_t kilobytes) {
  const child_run result =
      run_child("mformat", {"-C", "-i", temporary, "-f", std::to_string(kilobytes), "::"},
                mtools_environment());
  if (!result.succeeded()) {
    return result.errors.empty() ? "mformat failed"
                                 : result.errors.substr(0, result.errors.find('\n'));
  }
  std::string problem;
  if (!read_boot_sector(temporary, problem)) return problem;
  const int fd = ::open(temporary.c_str(), O_RDWR | O_CLOEXEC);
  const bool synced = fd >= 0 && fchmod(fd, 0666 & ~current_umask()) == 0 && fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  return synced ? std::string() : std::strerror(errno);
}

}  // namespace

bool make_empty_disk_image(const fs::path& image, std::uint32_t kilobytes, std::string& problem) {
  if (std::find(std::begin(standard_floppy_sizes), std::end(standard_floppy_sizes), kilobytes) ==
      std::end(standard_floppy_sizes)) {
    problem = "There is no standard floppy disk of " + std::to_string(kilobytes) +
              " KB; the sizes are " + size_list() + ".";
    return false;
  }
  std::error_code error;
  if (fs::symlink_status(image, error).type() != fs::file_type::not_found) {
    problem = image.string() + " exists already; a new disk image never replaces a file.";
    return false;
  }
  std::string temporary = image.parent_path() / ("." + image.filename().string() + ".XXXXXX");
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    problem = "Cannot make " + image.string() + ": " + std::strerror(errno) + ".";
    return false;
  }
  ::close(fd);
  std::string why = format(temporary, kilobytes);
  // link() never replaces a file that appeared meanwhile, as rename() would.
  if (why.empty() && ::link(temporary.c_str(), image.c_str()) != 0) why = std::strerror(errno);
  ::unlink(temporary.c_str());
  if (!why.empty()) {
    problem = "Cannot make " + image.string() + ": " + why + ".";
    return false;
  }
  return true;
}

}  // namespace install
