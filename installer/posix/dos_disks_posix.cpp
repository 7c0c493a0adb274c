#include "installer/posix/dos_disks_posix.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>
#include <vector>

#include "installer/dos_names.h"
#include "installer/posix/file_io_posix.h"

namespace install {

namespace fs = std::filesystem;

namespace {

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

// The folder entry whose name matches without regard to case: the exact name when it is there,
// else the first match in name order, so that the choice never depends on the folder's order.
std::optional<fs::path> find_entry(const fs::path& folder, const std::string& name) {
  std::error_code error;
  std::optional<fs::path> best;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string candidate = entry.path().filename().string();
    if (candidate == name) return entry.path();
    if (equal_ignoring_case(candidate, name) && (!best || candidate < best->filename().string())) {
      best = entry.path();
    }
  }
  return best;
}

bool is_plain_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// What rename and delete take: a file, or a link as itself, whatever it points to.
bool is_file_or_link(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  return fs::is_regular_file(status) || fs::is_symlink(status);
}

// DOS reports free space in 16-bit figures; pick the smallest cluster that lets the count fit.
disk_free_figures figures_for(std::uint64_t free_bytes) {
  constexpr std::uint16_t bytes_per_sector = 512;
  std::uint16_t sectors = 1;
  while (sectors < 64 && free_bytes / (sectors * bytes_per_sector) > 0xFFFF) sectors *= 2;
  const std::uint64_t clusters = free_bytes / (sectors * bytes_per_sector);
  return {sectors, static_cast<std::uint16_t>(std::min<std::uint64_t>(clusters, 0xFFFF)),
          bytes_per_sector};
}

}  // namespace

posix_disks::posix_disks(fs::path default_folder, std::map<char, fs::path> drives,
                         image_drives* images)
    : default_folder_(std::move(default_folder)), drives_(std::move(drives)), images_(images) {}

std::optional<fs::path> posix_disks::folder_of(char letter) const {
  if (letter == 'A') return default_folder_;
  const auto found = drives_.find(letter);
  if (found == drives_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::pair<fs::path, std::string>> posix_disks::parent_of(
    std::string_view name) const {
  const auto parsed = split_dos_name(name);
  if (!parsed) return std::nullopt;
  auto folder = folder_of(parsed->drive.value_or(static_cast<char>('A' + current_drive_)));
  auto parts = path_components(parsed->path);
  const bool escapes =
      std::any_of(parts.begin(), parts.end(), [](const std::string& part) { return part == ".."; });
  if (!folder || parts.empty() || escapes) return std::nullopt;
  fs::path path = *folder;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto entry = find_entry(path, parts[i]);
    std::error_code error;
    if (!entry || !fs::is_directory(*entry, error)) return std::pair{fs::path(), std::string()};
    path = *entry;
  }
  return std::pair{path, parts.back()};
}

std::optional<std::pair<char, std::string>> posix_disks::on_image(std::string_view name) const {
  if (!images_) return std::nullopt;
  auto parsed = split_dos_name(name);
  if (!parsed) return std::nullopt;
  const char letter = parsed->drive.value_or(static_cast<char>('A' + current_drive_));
  if (!images_->has(letter)) return std::nullopt;
  return std::pair{letter, std::move(parsed->path)};
}

posix_disks::resolved posix_disks::resolve(std::string_view name) const {
  const auto parent = parent_of(name);
  if (!parent) return {name_status::bad_name, {}};
  const auto& [folder, last] = *parent;
  if (folder.empty()) return {name_status::not_found, {}};
  if (const auto entry = find_entry(folder, last)) return {name_status::found, *entry};
  return {name_status::not_found, folder / last};
}

std::optional<file_handle> posix_disks::open_handle(std::string_view name) {
  if (const auto image = on_image(name)) return images_->open_file(image->first, image->second);
  const auto where = resolve(name);
  if (where.status != name_status::found || !is_plain_file(where.path)) return std::nullopt;
  const int fd = ::open(where.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return fd;
}

std::optional<file_handle> posix_disks::create_handle(std::string_view name) {
  if (const auto image = on_image(name)) {
    return images_->create_file(image->first, image->second);
  }
  const auto where = resolve(name);
  if (where.status != name_status::not_found || where.path.empty()) return std::nullopt;
  // O_EXCL also refuses a link of that name, dangling or not: nothing is written through.
  const int fd = ::open(where.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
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
  if (owned_by_image(file)) return images_->close_file(file);
  const bool synced = written_.erase(file) == 0 || ::fsync(file) == 0;
  return ::close(file) == 0 && synced;
}

bool posix_disks::rename_file(std::string_view old_name, std::string_view new_name) {
  if (const auto image = on_image(old_name)) {
    return images_->rename_file(image->first, image->second, new_name);
  }
  const auto source = resolve(old_name);
  const auto target = split_dos_name(new_name);
  if (source.status != name_status::found || !is_file_or_link(source.path) || !target ||
      target->path.find_first_of("\\/") != std::string::npos) {
    return false;
  }
  const fs::path folder = source.path.parent_path();
  if (find_entry(folder, target->path)) return false;
  const fs::path destination = folder / target->path;
  if (renameat2(AT_FDCWD, source.path.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) !=
      0) {
    // Some file systems cannot rename without replacing; a hard link never replaces either.
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(source.path.c_str(), destination.c_str()) != 0) return false;
    ::unlink(source.path.c_str());
  }
  sync_folder(folder);
  return true;
}

bool posix_disks::delete_file(std::string_view name) {
  if (const auto image = on_image(name)) return images_->delete_file(image->first, image->second);
  const auto where = resolve(name);
  return where.status == name_status::found && is_file_or_link(where.path) &&
         ::unlink(where.path.c_str()) == 0;
}

std::vector<std::string> posix_disks::entries_named(std::string_view name) {
  if (const auto image = on_image(name)) {
    return images_->entries_named(image->first, image->second);
  }
  const auto parent = parent_of(name);
  if (!parent || parent->first.empty()) return {};
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(parent->first, error)) {
    const std::string candidate = entry.path().filename().string();
    if (equal_ignoring_case(candidate, parent->second)) names.push_back(candidate);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The same device and inode, however the folders are named or mapped; on a disk image, the
// same folder of the same image file.
bool posix_disks::same_folder(std::string_view first, std::string_view second) {
  const auto identity = [this](std::string_view folder_name) -> std::optional<image_folder> {
    const std::string inside = std::string(folder_name) + "X";
    if (const auto image = on_image(inside)) {
      return images_->parent_folder(image->first, image->second);
    }
    const auto parent = parent_of(inside);
    struct stat info {};
    if (!parent || parent->first.empty() || ::stat(parent->first.c_str(), &info) != 0) {
      return std::nullopt;
    }
    return image_folder{info.st_dev, info.st_ino, 0};
  };
  const auto one = identity(first);
  return one && one == identity(second);
}

std::string posix_disks::commit_changes() { return images_ ? images_->commit() : std::string(); }

record_count posix_disks::count_records(std::string_view name) {
  if (const auto image = on_image(name)) {
    return images_->count_records(image->first, image->second);
  }
  const auto where = resolve(name);
  if (where.status != name_status::found) return {where.status, 0};
  struct stat info {};
  if (::stat(where.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return {name_status::not_found, 0};
  }
  const std::uint64_t records = (static_cast<std::uint64_t>(info.st_size) + 511) / 512;
  return {name_status::found,
          static_cast<std::uint32_t>(std::min<std::uint64_t>(records, UINT32_MAX))};
}

std::optional<disk_free_figures> posix_disks::disk_free(int drive) {
  if (drive < 0 || drive > 26) return std::nullopt;
  const char letter = static_cast<char>('A' + (drive == 0 ? current_drive_ : drive - 1));
  if (images_ && images_->has(letter)) return images_->disk_free(letter);
  const auto folder = folder_of(letter);
  struct statvfs info {};
  if (!folder || ::statvfs(folder->c_str(), &info) != 0) return std::nullopt;
  return figures_for(static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize);
}

bool posix_disks::select_drive(int drive_index) {
  const char letter = static_cast<char>('A' + drive_index);
  const bool image = images_ && images_->has(letter);
  if (drive_index < 0 || drive_index >= 26 || (!image && !folder_of(letter))) {
    return false;
  }
  current_drive_ = drive_index;
  return true;
}

}  // namespace install
