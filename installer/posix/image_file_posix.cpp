#include "installer/posix/image_file_posix.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "installer/posix/file_io_posix.h"

namespace install {

namespace fs = std::filesystem;

namespace {

std::string because(const std::string& what) { return what + ": " + std::strerror(errno) + "."; }

// Even root, whom no permission stops, leaves alone an image that nobody may write.
bool writable(const fs::path& image, const struct stat& status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && access(image.c_str(), W_OK) == 0;
}

// Why an image cannot be changed, or empty.
std::string unchangeable(const fs::path& named, const fs::path& target, const struct stat& status) {
  if (status.st_nlink > 1) {
    return named.string() + " has " + std::to_string(status.st_nlink - 1) +
           " other hard link(s): writing it would part them from it. Install onto a copy.";
  }
  if (!writable(target, status)) return named.string() + " is read-only.";
  const fs::path folder = target.parent_path();
  if (access(folder.c_str(), W_OK) != 0) {
    return because("The folder " + folder.string() + " of " + named.string() +
                   " takes no new file, and the image is written beside itself");
  }
  return {};
}

bool same_times(const timespec& one, const timespec& other) {
  return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

bool is_working_copy_name(const std::string& name, const std::string& prefix) {
  constexpr std::size_t unique_letters = 6;
  return name.size() == prefix.size() + unique_letters && name.starts_with(prefix) &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Earlier versions named a working copy ".B.IMG." and six letters; such a file is one only when
// it holds a FAT volume.
bool is_earlier_working_copy(const fs::path& path, const fs::path& target) {
  const std::string prefix = "." + target.filename().string() + ".";
  if (!is_working_copy_name(path.filename().string(), prefix)) return false;
  owned_fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!fd.valid() || fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uintmax_t>(status.st_size) > largest_image_bytes) {
    return false;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::string problem;
  return read_all(fd.get(), bytes) && read_fat_layout(bytes, problem);
}

}  // namespace

std::string working_copy_prefix(const fs::path& target) {
  return "." + target.filename().string() + ".kvr-install-";
}

std::optional<image_target> find_image(const fs::path& named, std::string& problem) {
  std::error_code error;
  fs::path target = fs::canonical(named, error);
  struct stat status {};
  if (error || ::stat(target.c_str(), &status) != 0) {
    problem = named.string() + " does not exist.";
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    problem = named.string() + " is not a disk image file.";
    return std::nullopt;
  }
  return image_target{std::move(target), {status.st_dev, status.st_ino}};
}

std::optional<image_file> image_file::open(const fs::path& named, use how, std::string& problem) {
  // A file put in the image's place between the look and the lock is looked at afresh.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::optional<image_target> target = find_image(named, problem);
    if (!target) return std::nullopt;
    // Not blocking: a FIFO put there meanwhile must not hang the run.
    owned_fd fd(::open(target->path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!fd.valid() || fstat(fd.get(), &status) != 0) {
      problem = because("Cannot read " + named.string());
      return std::nullopt;
    }
    if (!S_ISREG(status.st_mode) ||
        image_identity{status.st_dev, status.st_ino} != target->identity) {
      continue;
    }
    if (static_cast<std::uintmax_t>(status.st_size) > largest_image_bytes) {
      problem = named.string() + " is larger than any floppy disk image (2,880 KB).";
      return std::nullopt;
    }
    if (how == use::change) {
      problem = unchangeable(named, target->path, status);
      if (!problem.empty()) return std::nullopt;
    }
    if (!lock_for_run(fd.get(), how == use::change ? lock_kind::exclusive : lock_kind::shared)) {
      problem = in_use_message(named);
      return std::nullopt;
    }
    struct stat now {};
    if (::stat(target->path.c_str(), &now) != 0 ||
        image_identity{now.st_dev, now.st_ino} != target->identity) {
      continue;
    }
    image_file file(named, std::move(*target), std::move(fd));
    if (!file.load(problem)) return std::nullopt;
    return file;
  }
  problem = named.string() + " kept being replaced while it was opened.";
  return std::nullopt;
}

bool image_file::load(std::string& problem) {
  if (fstat(fd_.get(), &seen_) != 0) {
    problem = because("Cannot read " + named_.string());
    return false;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(seen_.st_size));
  if (!read_all(fd_.get(), bytes)) {
    problem = because("Cannot read " + named_.string());
    return false;
  }
  std::string fault;
  if (!read_fat_layout(bytes, fault)) {
    problem = named_.string() + " is not a FAT disk image: " + fault + ".";
    return false;
  }
  volume_ = fat_volume::open(std::move(bytes), fault);
  if (!volume_) {
    problem = named_.string() + " is damaged: " + fault +
              ". Nothing was changed; fsck.fat can repair it (fsck.fat -n " + named_.string() +
              " shows what is wrong).";
    return false;
  }
  volume_->set_timestamp(dos_time_of(std::time(nullptr)));
  return true;
}

std::vector<std::string> image_file::remove_leftovers() {
  std::vector<std::string> removed;
  const std::string prefix = working_copy_prefix(target());
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(target().parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    const bool ours = (is_working_copy_name(name, prefix) && entry.is_regular_file(error) &&
                       !entry.is_symlink(error)) ||
                      is_earlier_working_copy(entry.path(), target());
    if (ours && ::unlink(entry.path().c_str()) == 0) removed.push_back(entry.path().string());
  }
  return removed;
}

std::string image_file::unchanged_on_disk() const {
  struct stat now {};
  const bool unchanged = ::stat(target().c_str(), &now) == 0 &&
                         image_identity{now.st_dev, now.st_ino} == identity() &&
                         now.st_size == seen_.st_size && same_times(now.st_mtim, seen_.st_mtim) &&
                         same_times(now.st_ctim, seen_.st_ctim);
  if (unchanged) return {};
  return named_.string() +
         " changed on disk during the installation, so it was not written over: the installation "
         "is not on it.";
}

std::string image_file::write_beside(fs::path& written) const {
  std::string pattern = (target().parent_path() / (working_copy_prefix(target()) + "XXXXXX"));
  owned_fd copy(mkostemp(pattern.data(), O_CLOEXEC));
  if (!copy.valid()) return because("Cannot write beside " + target().string());
  written = pattern;
  if (fchown(copy.get(), seen_.st_uid, seen_.st_gid) != 0) {
    // Only root may give a file away; an image owned by whoever ran this is still the image.
  }
  if (fchmod(copy.get(), seen_.st_mode & 07777) != 0 || !write_all_sparse(copy.get(), volume_->image()) ||
      fsync(copy.get()) != 0 || !copy.close()) {
    return because("Cannot write " + written.string());
  }
  return {};
}

std::string image_file::commit() {
  if (committed_ || !volume_->changed()) return {};
  if (const std::string damage = volume_->damage(); !damage.empty()) {
    return "The changes would have left " + named_.string() + " damaged (" + damage +
           "), so it was not written.";
  }
  if (std::string why = unchanged_on_disk(); !why.empty()) return why;
  fs::path written;
  std::string why = write_beside(written);
  if (why.empty() && ::rename(written.c_str(), target().c_str()) != 0) {
    why = because("Cannot replace " + named_.string());
  }
  if (!why.empty()) {
    if (!written.empty()) ::unlink(written.c_str());
    return why + " It is as it was.";
  }
  sync_folder(target().parent_path());
  committed_ = true;
  return {};
}

}  // namespace install
