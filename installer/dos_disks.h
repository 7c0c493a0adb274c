#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace install {

// The disks' own number for an open file; callers hold a dos_file instead.
using file_handle = int;

class dos_disks;

// A file opened on the DOS disks, closed when it goes unless close() came first.
class dos_file {
 public:
  dos_file(dos_disks& disks, file_handle handle) : disks_(&disks), handle_(handle) {}
  dos_file(dos_file&& other) noexcept
      : disks_(other.disks_), handle_(std::exchange(other.handle_, std::nullopt)) {}
  dos_file& operator=(dos_file&& other) noexcept;
  dos_file(const dos_file&) = delete;
  dos_file& operator=(const dos_file&) = delete;
  ~dos_file() { close(); }

  // Up to buffer.size() bytes, fewer only at the end of the file; none on a failed read.
  std::optional<std::size_t> read(std::span<char> buffer);
  // The count of bytes stored, fewer than handed over when the disk is full; none on a failed
  // write.
  std::optional<std::size_t> write(std::span<const char> bytes);
  bool seek(std::uint32_t offset);
  // The file is closed afterwards even when this reports a failure; a written file is on the
  // disk when it succeeds. Closing a closed file fails.
  bool close();

 private:
  dos_disks* disks_;
  std::optional<file_handle> handle_;
};

enum class name_status { found, not_found, bad_name };

struct record_count {
  name_status status = name_status::not_found;
  std::uint32_t records = 0;  // 512-byte records, the last one counted even when partly used
};

// The free-space figures of a disk as DOS 2 and later report them.
struct disk_free_figures {
  std::uint16_t sectors_per_cluster = 0;
  std::uint16_t free_clusters = 0;
  std::uint16_t bytes_per_sector = 0;
};

// What DOS 1 offers instead: the geometry and the 12-bit allocation table of the current drive.
struct allocation_info {
  std::uint16_t sectors_per_cluster = 0;
  std::uint16_t bytes_per_sector = 0;
  std::uint16_t clusters = 0;
  std::vector<std::uint8_t> table;
};

struct dos_version {
  int major = 0;  // 0 for DOS 1, which has no version function
  int minor = 0;
};

// The DOS disks: the release disk in the default drive and the drives the user names. File names
// are DOS names: an optional drive ("B:") and a file name, matched without regard to case; a name
// without a drive is on the current drive, the release disk unless select_drive chose another.
class dos_disks {
 public:
  virtual ~dos_disks() = default;

  std::optional<dos_file> open_file(std::string_view name);
  // Creates a new file for writing; fails when anything of that name is there already, so that
  // no existing file, link or folder is ever truncated or written through.
  std::optional<dos_file> create_file(std::string_view name);
  // Renames a file (or a host's link, never what it points to) on the old name's drive and
  // folder; new_name is a bare file name. Never replaces an existing entry. A rename that
  // succeeded is on the disk.
  virtual bool rename_file(std::string_view old_name, std::string_view new_name) = 0;
  // True when a file (or a host's link, never what it points to) was deleted; never a folder.
  virtual bool delete_file(std::string_view name) = 0;
  virtual record_count count_records(std::string_view name) = 0;
  // The names as stored of every entry (file, folder or link) that the name matches: none when
  // there is none, more than one on a host whose names differ only in case.
  virtual std::vector<std::string> entries_named(std::string_view name) = 0;
  // Why the latest change of a file (creating, closing a new one, renaming or deleting) failed, in
  // a few words ("the root folder is full"), where the disks can tell; empty otherwise, and once
  // a change has succeeded.
  virtual std::string_view failure_reason() { return {}; }
  // Whether two folder names ("A:", "B:SUB\\") name the same folder, however it is reached.
  virtual bool same_folder(std::string_view first, std::string_view second) = 0;

  virtual dos_version version() = 0;
  // Drive numbers count from 1 for A:; none when the drive does not exist.
  virtual std::optional<disk_free_figures> disk_free(int drive) = 0;
  // Drive indexes count from 0 for A:, as DOS 1 selects them.
  virtual int current_drive() = 0;
  virtual bool select_drive(int drive_index) = 0;
  virtual std::optional<allocation_info> read_allocation_info() = 0;

  // Makes this run's changes on the disks lasting, where a disk keeps them apart until then (a
  // host's disk image is written back whole): empty when done, or why not, every disk then as it
  // was before the run. Disks that change as they are written have nothing to do.
  virtual std::string commit_changes() { return {}; }

 protected:
  friend class dos_file;
  // What dos_file does, on the handle that open_handle or create_handle gave.
  virtual std::optional<file_handle> open_handle(std::string_view name) = 0;
  virtual std::optional<file_handle> create_handle(std::string_view name) = 0;
  virtual std::optional<std::size_t> read_file(file_handle file, std::span<char> buffer) = 0;
  virtual std::optional<std::size_t> write_file(file_handle file, std::span<const char> bytes) = 0;
  virtual bool seek_file(file_handle file, std::uint32_t offset) = 0;
  // The handle is gone afterwards even when closing reports a failure.
  virtual bool close_file(file_handle file) = 0;
};

}  // namespace install
