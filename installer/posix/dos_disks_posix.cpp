/*
 * Carries out DOS file operations on host folders that stand for drive letters, or passes them to
 * the image drives when the letter is one of theirs. On the host, a name is split into drive and
 * path, its folder is found as a descriptor and its last part is matched against the entries
 * there; the operation then works relative to that descriptor. Handles of created files stay in
 * written_ until they are closed, which tells close_file what has to be synced. Creating,
 * renaming, deleting and closing a written file reset failure_, where a reason for a failure may
 * then be left.
 */
#include "installer/posix/dos_disks_posix.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

#include "installer/dos_names.h"

namespace install {

namespace fs = std::filesystem;

namespace {

// Empty parts are dropped, so /SUB//A.COM and SUB/A.COM both give SUB and A.COM.
std::vector<std::string> path_components(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

// What an entry of a folder is: the entry itself, never what a link points to.
bool is_file_or_link(int folder, const std::string& entry) {
  struct stat info {};
  return ::fstatat(folder, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode));
}

// A file to read, through a link when it is one; never a device or a FIFO, which are not even
// opened (O_NONBLOCK keeps a FIFO that appears meanwhile from holding the run up).
int open_plain_file(int folder, const std::string& entry) {
  struct stat info {};
  if (::fstatat(folder, entry.c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode)) return -1;
  const int fd = ::openat(folder, entry.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  // The entry may have been replaced between the check and the open, so the open file itself is
  // checked again. O_NONBLOCK served only the open and is taken off before the descriptor is
  // handed out.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// DOS reports free space in 16-bit figures; pick the smallest cluster that lets the count fit.
disk_free_figures figures_for(std::uint64_t free_bytes) {
  constexpr std::uint16_t bytes_per_sector = 512;
  std::uint16_t sectors = 1;
  while (sectors < 64 && free_bytes / (sectors * bytes_per_sector) > 0xFFFF) sectors *= 2;
  // For 100,000,000 free bytes, clusters of 1 and 2 sectors give counts of 195312 and 97656, too
  // many for 16 bits; 4 sectors give 48828. From about 2 GiB on, even 64 sectors are too few and
  // the count stays at 65535.
  const std::uint64_t clusters = free_bytes / (sectors * bytes_per_sector);
  return {sectors, static_cast<std::uint16_t>(std::min<std::uint64_t>(clusters, 0xFFFF)),
          bytes_per_sector};
}

}  // namespace

posix_disks::posix_disks(const fs::path& default_folder, const std::map<char, fs::path>& drives,
                         image_drives* images)
    : folders_(default_folder, drives), images_(images) {}

char posix_disks::letter_of(const dos_name& name) const {
  return name.drive.value_or(static_cast<char>('A' + current_drive_));
}

// Gives nothing for a name that cannot be parsed, has no last part, lies on an unmapped letter or
// contains a .. part, which could lead out of the drive's folder. A negative descriptor means that
// the folder was not found. Callers use the descriptor without closing it.
std::optional<std::pair<int, std::string>> posix_disks::parent_of(std::string_view name) {
  const auto parsed = split_dos_name(name);
  if (!parsed) return std::nullopt;
  const char letter = letter_of(*parsed);
  auto parts = path_components(parsed->path);
  const bool escapes =
      std::any_of(parts.begin(), parts.end(), [](const std::string& part) { return part == ".."; });
  if (!folders_.has(letter) || parts.empty() || escapes) return std::nullopt;
  std::string last = std::move(parts.back());
  parts.pop_back();
  return std::pair{folders_.subfolder(letter, parts), std::move(last)};
}

// Nothing means that the name is left to the host folders. That includes a name that cannot be
// parsed, which parent_of then turns down.
std::optional<std::pair<char, std::string>> posix_disks::on_image(std::string_view name) const {
  if (!images_) return std::nullopt;
  auto parsed = split_dos_name(name);
  if (!parsed) return std::nullopt;
  const char letter = letter_of(*parsed);
  if (!images_->has(letter)) return std::nullopt;
  return std::pair{letter, std::move(parsed->path)};
}

// A missing entry and a missing folder are both not_found, but only the missing entry comes with a
// usable descriptor and the name asked for. create_handle needs exactly that case to make a new
// file.
posix_disks::resolved posix_disks::resolve(std::string_view name) {
  const auto parent = parent_of(name);
  if (!parent) return {name_status::bad_name, -1, {}};
  const auto& [folder, last] = *parent;
  if (folder < 0) return {name_status::not_found, -1, {}};
  if (std::optional<std::string> entry = entry_named(folder, last)) {
    return {name_status::found, folder, std::move(*entry)};
  }
  return {name_status::not_found, folder, last};
}

std::optional<file_handle> posix_disks::open_handle(std::string_view name) {
  if (const auto image = on_image(name)) return images_->open_file(image->first, image->second);
  const auto where = resolve(name);
  if (where.status != name_status::found) return std::nullopt;
  const int fd = open_plain_file(where.folder, where.entry);
  if (fd < 0) return std::nullopt;
  return fd;
}

std::optional<file_handle> posix_disks::create_handle(std::string_view name) {
  if (const auto image = on_image(name)) {
    auto file = images_->create_file(image->first, image->second);
    failure_ = file ? std::string() : images_->failure();
    if (file) written_.insert(*file);
    return file;
  }
  failure_.clear();
  const auto where = resolve(name);
  // Any existing entry of that name is refused, as is a missing folder; failure_ stays empty for
  // both.
  if (where.status != name_status::not_found || where.folder < 0) return std::nullopt;
  // O_EXCL also refuses a link of that name, dangling or not: nothing is written through.
  const int fd =
      ::openat(where.folder, where.entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    failed_with(errno);
    return std::nullopt;
  }
  written_.insert(fd);
  return fd;
}

std::optional<std::size_t> posix_disks::read_file(file_handle file, std::span<char> buffer) {
  if (owned_by_image(file)) return images_->read_file(file, buffer);
  std::size_t total = 0;
  while (total < buffer.size()) {
    const ssize_t count = ::read(file, buffer.data() + total, buffer.size() - total);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    total += static_cast<std::size_t>(count);
  }
  return total;
}

std::optional<std::size_t> posix_disks::write_file(file_handle file, std::span<const char> bytes) {
  if (owned_by_image(file)) return images_->write_file(file, bytes);
  std::size_t total = 0;
  while (total < bytes.size()) {
    const ssize_t count = ::write(file, bytes.data() + total, bytes.size() - total);
    if (count < 0 && errno == EINTR) continue;
    // A full disk stores what fitted; any other error is a failed write.
    if (count < 0 && errno != ENOSPC && errno != EDQUOT) return std::nullopt;
    // The caller sees a full disk as a count below the size handed over, possibly 0, and not as an
    // empty result.
    if (count <= 0) break;
    total += static_cast<std::size_t>(count);
  }
  return total;
}

bool posix_disks::seek_file(file_handle file, std::uint32_t offset) {
  if (owned_by_image(file)) return images_->seek_file(file, offset);
  return ::lseek(file, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool posix_disks::close_file(file_handle file) {
  // Only closing a file written here is a change, with a reason to keep when it fails.
  const bool written = written_.erase(file) != 0;
  if (owned_by_image(file)) {
    const bool closed = images_->close_file(file);
    return written ? image_change(closed) : closed;
  }
  if (written) failure_.clear();
  const bool synced = !written || ::fsync(file) == 0 || failed_with(errno);
  // The close runs even when the sync failed, so the descriptor is released either way, and both
  // must succeed for a written file to count as closed.
  return (::close(file) == 0 || (written && failed_with(errno))) && synced;
}

bool posix_disks::rename_file(std::string_view old_name, std::string_view new_name) {
  if (const auto image = on_image(old_name)) {
    return image_change(images_->rename_file(image->first, image->second, new_name));
  }
  failure_.clear();
  const auto source = resolve(old_name);
  const auto target = split_dos_name(new_name);
  if (source.status != name_status::found || !is_file_or_link(source.folder, source.entry) ||
      !target || target->path.find_first_of("\\/") != std::string::npos) {
    return false;
  }
  const int folder = source.folder;
  const char* const from = source.entry.c_str();
  const char* const to = target->path.c_str();
  // Looks for a match by entry_named's rules; RENAME_NOREPLACE below also catches a file of
  // exactly that name that appears after this look.
  if (entry_named(folder, target->path)) return false;
  if (renameat2(folder, from, folder, to, RENAME_NOREPLACE) != 0) {
    // Some file systems cannot rename without replacing; a hard link never replaces either.
    if (errno != EINVAL && errno != ENOSYS) return failed_with(errno);
    // The new name is made before the old one is removed, so the file has a name at every moment.
    if (::linkat(folder, from, folder, to, 0) != 0) return failed_with(errno);
    ::unlinkat(folder, from, 0);
  }
  // A rename is on the disk once its folder is synced; a failure only puts that in doubt.
  ::fsync(folder);
  return true;
}

bool posix_disks::delete_file(std::string_view name) {
  if (const auto image = on_image(name)) {
    return image_change(images_->delete_file(image->first, image->second));
  }
  failure_.clear();
  const auto where = resolve(name);
  return where.status == name_status::found && is_file_or_link(where.folder, where.entry) &&
         ::unlinkat(where.folder, where.entry.c_str(), 0) == 0;
}

// Call this right after the image operation, while images_ still holds the reason for that one.
bool posix_disks::image_change(bool succeeded) {
  failure_ = succeeded ? std::string() : images_->failure();
  return succeeded;
}

// The result is always false, so that a caller can record the reason and fail in one expression.
bool posix_disks::failed_with(int error) {
  failure_ = std::strerror(error);
  return false;
}

std::vector<std::string> posix_disks::entries_named(std::string_view name) {
  if (const auto image = on_image(name)) {
    return images_->entries_named(image->first, image->second);
  }
  const auto parent = parent_of(name);
  if (!parent || parent->first < 0) return {};
  return entries_matching(parent->first, parent->second);
}

// The same device and inode, however the folders are named or mapped; on a disk image, the
// same folder of the same image file.
bool posix_disks::same_folder(std::string_view first, std::string_view second) {
  const auto identity = [this](std::string_view folder_name) -> std::optional<image_folder> {
    // The added X makes a name inside the folder, so B: becomes B:X and its parent is the folder
    // meant; no such file has to exist. A folder name must therefore end in its colon or
    // separator: B:/SUB would become B:/SUBX, whose parent is the root.
    const std::string inside = std::string(folder_name) + "X";
    if (const auto image = on_image(inside)) {
      return images_->parent_folder(image->first, image->second);
    }
    const auto parent = parent_of(inside);
    struct stat info {};
    if (!parent || parent->first < 0 || ::fstat(parent->first, &info) != 0) {
      return std::nullopt;
    }
    return image_folder{info.st_dev, info.st_ino, 0};
  };
  const auto one = identity(first);
  // Two folders that cannot be identified do not count as the same.
  return one && one == identity(second);
}

// Host folders are changed during each call, so only images have something left to commit.
std::string posix_disks::commit_changes() { return images_ ? images_->commit() : std::string(); }

record_count posix_disks::count_records(std::string_view name) {
  if (const auto image = on_image(name)) {
    return images_->count_records(image->first, image->second);
  }
  const auto where = resolve(name);
  if (where.status != name_status::found) return {where.status, 0};
  struct stat info {};
  if (::fstatat(where.folder, where.entry.c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode)) {
    return {name_status::not_found, 0};
  }
  // A started record counts as a whole one: 512 bytes give 1, 513 give 2, and an empty file gives
  // 0.
  const std::uint64_t records = (static_cast<std::uint64_t>(info.st_size) + 511) / 512;
  return {name_status::found,
          static_cast<std::uint32_t>(std::min<std::uint64_t>(records, UINT32_MAX))};
}

std::optional<disk_free_figures> posix_disks::disk_free(int drive) {
  // Here 0 is the current drive, 1 is A and 26 is Z, whereas select_drive counts from 0 for A.
  if (drive < 0 || drive > 26) return std::nullopt;
  const char letter = static_cast<char>('A' + (drive == 0 ? current_drive_ : drive - 1));
  if (images_ && images_->has(letter)) return images_->disk_free(letter);
  const int folder = folders_.folder(letter);
  struct statvfs info {};
  if (folder < 0 || ::fstatvfs(folder, &info) != 0) return std::nullopt;
  return figures_for(static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize);
}

bool posix_disks::select_drive(int drive_index) {
  const char letter = static_cast<char>('A' + drive_index);
  const bool image = images_ && images_->has(letter);
  if (drive_index < 0 || drive_index >= 26 || (!image && !folders_.has(letter))) {
    return false;
  }
  current_drive_ = drive_index;
  return true;
}

}  // namespace install
