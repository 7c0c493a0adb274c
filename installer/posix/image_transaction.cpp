/*
 * Copies an image to a temporary file beside it, lets the changes be made there, and then either
 * renames the copy over the image or deletes it. begin() checks the image, copies it and opens the
 * copy as the disk; commit() and discard() each end the transaction. `open_` says whether it is
 * still running, and so whether this object still has a copy to delete.
 */
#include "installer/posix/image_transaction.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace install {

namespace fs = std::filesystem;

namespace {

class descriptor {
 public:
  explicit descriptor(int fd) : fd_(fd) {}
  ~descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  descriptor(const descriptor&) = delete;
  descriptor& operator=(const descriptor&) = delete;
  int get() const { return fd_; }
  // Reports a failed close, which the destructor cannot do. `fd_` is cleared first, so the number
  // is not closed a second time even when this fails.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Reads errno, so it must come before a call that may change it, such as unlink().
std::string because(const std::string& what) { return what + ": " + std::strerror(errno) + "."; }

bool copy_bytes(int from, int to) {
  char buffer[65536];
  for (;;) {
    ssize_t count = ::read(from, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    // A write may take less than it was given: if 40000 of 65536 bytes go out, the next round
    // sends the other 25536 from buffer + 40000.
    for (const char* rest = buffer; count > 0;) {
      const ssize_t written = ::write(to, rest, static_cast<std::size_t>(count));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      rest += written;
      count -= written;
    }
  }
}

bool sync_folder(const fs::path& folder) {
  // An image named without a folder, such as B.IMG, has an empty parent path, which stands for the
  // current folder.
  descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY));
  return fd.get() >= 0 && fsync(fd.get()) == 0;
}

// Even root, whom no permission stops, leaves alone an image that nobody may write.
bool writable(const fs::path& image, const struct stat& status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && access(image.c_str(), W_OK) == 0;
}

// A copy of the image beside it, with its permissions; empty, with `problem` set, on failure.
fs::path make_working_copy(const fs::path& image, std::string& problem) {
  descriptor source(::open(image.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (source.get() < 0 || fstat(source.get(), &status) != 0) {
    problem = because("Cannot read " + image.string());
    return {};
  }
  if (!writable(image, status)) {
    problem = image.string() + " is read-only.";
    return {};
  }
  // Beside the image, since rename() cannot cross file systems. mkostemp() replaces the six X in
  // place, after which `pattern` is the copy's path.
  std::string pattern = (image.parent_path() / ("." + image.filename().string() + ".XXXXXX"));
  descriptor copy(mkostemp(pattern.data(), O_CLOEXEC));
  if (copy.get() < 0) {
    problem = because("Cannot make a working copy of " + image.string());
    return {};
  }
  if (fchown(copy.get(), status.st_uid, status.st_gid) != 0) {
    // Only root may give a file away; a copy owned by whoever runs this is fine.
  }
  // The mode is set after fchown(), which may clear the set-user-ID bits; 07777 leaves out the
  // file type. The close is checked as well, since it can report a write that failed late.
  if (!copy_bytes(source.get(), copy.get()) || fchmod(copy.get(), status.st_mode & 07777) != 0 ||
      !copy.close()) {
    problem = because("Cannot make a working copy of " + image.string());
    ::unlink(pattern.c_str());
    return {};
  }
  return pattern;
}

}  // namespace

std::optional<image_transaction> image_transaction::begin(const fs::path& image,
                                                          std::string& problem) {
  if (!fat_image::open(image, fat_image::access::read_write, problem)) return std::nullopt;
  fs::path working = make_working_copy(image, problem);
  if (working.empty()) return std::nullopt;
  std::optional<fat_image> disk = fat_image::open(working, fat_image::access::read_write, problem);
  // No transaction owns the copy yet, so it has to be removed here.
  if (!disk) {
    ::unlink(working.c_str());
    return std::nullopt;
  }
  return image_transaction(image, std::move(working), std::move(*disk));
}

image_transaction::image_transaction(image_transaction&& other) noexcept
    : image_(std::move(other.image_)),
      working_path_(std::move(other.working_path_)),
      working_(std::move(other.working_)),
      open_(other.open_) {
  // Otherwise the destructor of the moved-from object would delete the copy that this one now
  // owns.
  other.open_ = false;
}

image_transaction::~image_transaction() { discard(); }

void image_transaction::discard() {
  if (!open_) return;
  open_ = false;
  ::unlink(working_path_.c_str());
}

bool image_transaction::commit(std::string& problem) {
  if (!open_) {
    problem = "The changes to " + image_.string() + " were dropped already.";
    return false;
  }
  // fsync() works on the file, whichever descriptor wrote to it, so a new one will do. The
  // condition below stops at its first failure, so the rename is reached only with the copy synced
  // and closed.
  descriptor copy(::open(working_path_.c_str(), O_RDWR | O_CLOEXEC));
  if (copy.get() < 0 || fsync(copy.get()) != 0 || !copy.close() ||
      ::rename(working_path_.c_str(), image_.c_str()) != 0) {
    problem = because("Cannot replace " + image_.string());
    discard();
    return false;
  }
  open_ = false;
  if (!sync_folder(image_.parent_path())) {
    // The rename is done; only its durability across a power cut is in doubt.
  }
  return true;
}

}  // namespace install
