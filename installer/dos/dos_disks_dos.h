#pragma once

#include <string>

#include "installer/dos_disks.h"

namespace install {

// The DOS disks through interrupt 21h: handle functions for files, the file control block
// functions where DOS 1 had nothing else (the size of a release file), and the DOS 1 way to the
// free space. A name holding a wildcard names no file here.
class dos_drives : public virtual dos_disks {
 public:
  bool rename_file(std::string_view old_name, std::string_view new_name) override;
  bool delete_file(std::string_view name) override;
  record_count count_records(std::string_view name) override;
  std::vector<std::string> entries_named(std::string_view name) override;
  bool same_folder(std::string_view first, std::string_view second) override;

  dos_version version() override;
  std::optional<disk_free_figures> disk_free(int drive) override;
  int current_drive() override;
  bool select_drive(int drive_index) override;
  std::optional<allocation_info> read_allocation_info() override;

 protected:
  std::optional<file_handle> open_handle(std::string_view name) override;
  std::optional<file_handle> create_handle(std::string_view name) override;
  std::optional<std::size_t> read_file(file_handle file, std::span<char> buffer) override;
  std::optional<std::size_t> write_file(file_handle file, std::span<const char> bytes) override;
  bool seek_file(file_handle file, std::uint32_t offset) override;
  bool close_file(file_handle file) override;
};

}  // namespace install
