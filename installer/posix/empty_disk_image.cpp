/*
 * Makes a blank floppy image and reports the free space on it. The image bytes are built in
 * memory, written and synced to a temporary file in the target folder, and then given their final
 * name with link(), which fails if the name is taken. A reason left in `why` by either the writing
 * or the linking is what marks the attempt as failed.
 */
#include "installer/posix/empty_disk_image.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>

#include "installer/fat/fat_volume.h"
#include "installer/file_copying.h"
#include "installer/posix/file_io_posix.h"
#include "installer/posix/image_drive_posix.h"
#include "installer/posix/image_file_posix.h"
#include "installer/posix/platform_posix.h"
#include "installer/posix/run_lock_posix.h"

namespace install {

namespace fs = std::filesystem;

namespace {

// The process's file-creation mask, read without changing it.
mode_t current_umask() {
  // The umask() call can report the mask only by setting another, so it is read from Linux's
  // process status. A line with the value 0022 is parsed as octal; without such a line the usual
  // 022 is assumed.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  return 022;
}

// Each new disk gets a serial number of its own, from the time it was made, as FORMAT does it.
std::uint32_t new_serial_number() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // The product wraps modulo 2^32. Disks made within the same second share it, so the nanoseconds
  // are what tell them apart.
  return static_cast<std::uint32_t>(now.tv_sec) * 2654435761u ^
         static_cast<std::uint32_t>(now.tv_nsec);
}

// Writes the bytes to a new file named from `pattern`; its name, or empty with `why` set.
std::string write_new_file(std::string pattern, const std::vector<std::uint8_t>& bytes,
                           std::string& why) {
  // The XXXXXX is replaced inside `pattern` itself, which from here on is the file's real name.
  owned_fd fd(mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd.valid()) {
    why = std::strerror(errno);
    return {};
  }
  // The temporary file starts out readable by its owner alone, so it gets the mode of an ordinary
  // new file: with a mask of 022, 0666 becomes 0644.
  if (!write_all(fd.get(), bytes) || fchmod(fd.get(), 0666 & ~current_umask()) != 0 ||
      fsync(fd.get()) != 0 || !fd.close()) {
    // The reason is taken before unlink() can change errno.
    why = std::strerror(errno);
    ::unlink(pattern.c_str());
    return {};
  }
  return pattern;
}

}  // namespace

bool make_empty_disk_image(const fs::path& image, std::uint32_t kilobytes, std::string& problem) {
  const std::optional<std::vector<std::uint8_t>> bytes =
      empty_floppy_image(kilobytes, {"", new_serial_number()});
  if (!bytes) {
    problem = "There is no standard floppy disk of " + std::to_string(kilobytes) +
              " KB; the sizes are " + standard_floppy_size_list() + ".";
    return false;
  }
  std::error_code error;
  // The link itself is looked at, so one that points nowhere also counts as existing.
  if (fs::symlink_status(image, error).type() != fs::file_type::not_found) {
    problem = image.string() + " exists already; a new disk image never replaces a file.";
    return false;
  }
  // A bare name such as B.IMG has no parent path. The temporary file must be in the same folder
  // because link() cannot cross file systems.
  const fs::path folder = image.parent_path().empty() ? fs::path(".") : image.parent_path();
  std::string why;
  const std::string written =
      write_new_file((folder / (working_copy_prefix(image) + "XXXXXX")).string(), *bytes, why);
  // link() never replaces a file that appeared meanwhile, as rename() would.
  if (!written.empty()) {
    if (::link(written.c_str(), image.c_str()) != 0) why = std::strerror(errno);
    ::unlink(written.c_str());
  }
  if (!why.empty()) {
    problem = "Cannot make " + image.string() + ": " + why + ".";
    return false;
  }
  return true;
}

int make_new_disk(const fs::path& image, std::uint32_t kilobytes) {
  std::string problem;
  if (!make_empty_disk_image(image, kilobytes, problem)) {
    std::cerr << "kvr-install: " << problem << "\n";
    return 1;
  }
  std::optional<image_file> made = image_file::open(image, image_file::use::read, problem);
  if (!made) {
    std::cerr << "kvr-install: " << image.string() << " was made, but " << problem << "\n";
    return 1;
  }
  image_drives drives;
  drives.add('B', made->volume(), made->identity());
  posix_platform system({".", {}, 0, 1, nullptr, nullptr, &drives});
  // Drive number 2 is B: in DOS numbering, where 0 is the current drive and 1 is A:.
  std::cout << image.string() << ": empty " << kilobytes << " KB floppy disk image, "
            << free_space(system, 2) << " bytes free\n";
  return 0;
}

}  // namespace install
