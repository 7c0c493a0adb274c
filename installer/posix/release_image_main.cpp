// The build's maker of the release disk's floppy image: an empty 1.44 MB disk with a label and a
// serial number, holding the files named, each dated as its file is. The image is a new file,
// never one that is there already.
//
//   make_release_image IMAGE LABEL SERIAL FILE...     (SERIAL in hexadecimal)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "installer/fat/empty_floppy.h"
#include "installer/fat/fat_volume.h"
#include "installer/posix/file_io_posix.h"
#include "installer/posix/run_lock_posix.h"

namespace {

namespace fs = std::filesystem;

int fail(const std::string& why) {
  std::cerr << "make_release_image: " << why << "\n";
  return 1;
}

install::dos_timestamp dated_as(const fs::path& file) {
  struct stat status {};
  return ::stat(file.c_str(), &status) == 0 ? install::dos_time_of(status.st_mtime)
                                            : install::dos_timestamp{};
}

// Writes a file that was not there; a failure leaves nothing behind.
bool write_new_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  install::owned_fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.valid()) return false;
  const bool written = install::write_all(fd.get(), bytes) && fsync(fd.get()) == 0 && fd.close();
  if (!written) ::unlink(path.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return fail("usage: make_release_image IMAGE LABEL SERIAL FILE...");
  const fs::path image = argv[1];
  const std::uint32_t serial = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 16));
  const auto empty = install::empty_floppy_image(1440, {argv[2], serial});
  if (!empty) return fail(std::string("'") + argv[2] + "' is not a volume label DOS takes");
  std::string problem;
  std::optional<install::fat_volume> volume = install::fat_volume::open(*empty, problem);
  if (!volume) return fail(problem);
  for (int i = 4; i < argc; ++i) {
    const fs::path file = argv[i];
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) return fail("cannot read " + file.string());
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    volume->set_timestamp(dated_as(file));
    const install::fat_status status = volume->write(file.filename().string(), bytes);
    if (status != install::fat_status::done) {
      return fail(file.filename().string() +
                  " cannot be put on the disk: " + std::string(install::describe(status)));
    }
  }
  if (!write_new_file(image, volume->image())) {
    return fail("cannot write " + image.string() + ": " + std::strerror(errno));
  }
  return 0;
}
