#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "installer/dos_disks.h"
#include "installer/dos_names.h"
#include "installer/posix/drive_folders_posix.h"
#include "installer/posix/image_drive_posix.h"

namespace install {

// DOS disks over a POSIX host: drives are folders, file names match without regard to case.
// Each folder is opened once, when the disks are made, and used through that descriptor.
class posix_disks : public virtual dos_disks {
 public:
  // default_folder is drive A:, the release disk; drives holds further drives by upper-case
  // letter, and a letter that is not there is a drive that does not exist. Drives in `images`
  // are disk images and take the place of any folder of the same letter.
  posix_disks(const std::filesystem::path& default_folder,
              const std::map<char, std::filesystem::path>& drives, image_drives* images = nullptr);

  // The folders as opened, for the run's checks and locks.
  const drive_folders& folders() const { return folders_; }

  bool rename_file(std::string_view old_name, std::string_view new_name) override;
  bool delete_file(std::string_view name) override;
  record_count count_records(std::string_view name) override;
  std::vector<std::string> entries_named(std::string_view name) override;
  bool same_folder(std::string_view first, std::string_view second) override;
  std::string_view failure_reason() override { return failure_; }

  dos_version version() override { return {3, 30}; }
  std::optional<disk_free_figures> disk_free(int drive) override;
  int current_drive() override { return current_drive_; }
  bool select_drive(int drive_index) override;
  // Host folders have no 12-bit allocation table to read.
  std::optional<allocation_info> read_allocation_info() override { return std::nullopt; }
  std::string commit_changes() override;

 protected:
  std::optional<file_handle> open_handle(std::string_view name) override;
  std::optional<file_handle> create_handle(std::string_view name) override;
  std::optional<std::size_t> read_file(file_handle file, std::span<char> buffer) override;
  std::optional<std::size_t> write_file(file_handle file, std::span<const char> bytes) override;
  bool seek_file(file_handle file, std::uint32_t offset) override;
  bool close_file(file_handle file) override;

 private:
  // A DOS name's place on a folder drive: the folder that holds its last component (-1 when a
  // folder on the way is not there) and the entry's name there.
  struct resolved {
    name_status status;
    int folder = -1;
    std::string entry;  // the existing entry's name, or the name a new one gets
  };

  char letter_of(const dos_name& name) const;
  // The folder that holds a DOS name's last component, and that component; none for a name that
  // is not valid, a folder of -1 when a folder on the way is not there.
  std::optional<std::pair<int, std::string>> parent_of(std::string_view name);
  resolved resolve(std::string_view name);
  // The drive letter and the rest of a name on a disk-image drive; none for any other name.
  std::optional<std::pair<char, std::string>> on_image(std::string_view name) const;
  bool owned_by_image(file_handle file) const { return images_ && images_->owns(file); }
  // Keep the reason for a change that failed, and give false; the image drives' or the host's.
  bool image_change(bool succeeded);
  bool failed_with(int error);

  drive_folders folders_;
  image_drives* images_;
  int current_drive_ = 0;
  // Files created here: closing one is a change, and on a host folder syncs it first.
  std::set<file_handle> written_;
  std::string failure_;  // why the latest change failed
};

}  // namespace install
