#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "installer/image_drive_posix.h"
#include "installer/platform.h"
#include "installer/saved_terminals_posix.h"
#include "installer/signal_guard_posix.h"

namespace install {

struct posix_settings {
  // Drive A, the default drive: the release disk.
  std::filesystem::path default_folder = ".";
  // Further drives by upper-case letter; a letter that is not here is a drive that does not exist.
  std::map<char, std::filesystem::path> drives;
  int input = 0;   // the keyboard
  int output = 1;  // the message stream and the screen
  // Where the keyboard's settings are kept while a key is read; none when nobody restores them
  // on a signal.
  saved_terminals* terminals = nullptr;
  // What holds the termination signals once the destination changes; none when signals end the
  // program as usual all along.
  signal_guard* signals = nullptr;
  // Drives that are disk images; they take the place of any folder of the same letter.
  image_drives* images = nullptr;
};

// DOS over a POSIX host: drives are folders, file names match without regard to case.
class posix_platform final : public platform {
 public:
  explicit posix_platform(posix_settings settings);

  void print(std::string_view text) override;
  void print_console(std::string_view text) override;
  std::string read_answer() override;
  bool key_waiting() override;
  int read_key() override;
  bool input_ended() override { return input_ended_; }
  void discard_typed_keys() override;

  std::optional<file_handle> open_file(std::string_view name) override;
  std::optional<file_handle> create_file(std::string_view name) override;
  std::optional<std::size_t> read_file(file_handle file, std::span<char> buffer) override;
  std::optional<std::size_t> write_file(file_handle file, std::span<const char> bytes) override;
  bool seek_file(file_handle file, std::uint32_t offset) override;
  bool close_file(file_handle file) override;
  bool rename_file(std::string_view old_name, std::string_view new_name) override;
  bool delete_file(std::string_view name) override;
  record_count count_records(std::string_view name) override;
  std::vector<std::string> entries_named(std::string_view name) override;
  bool same_folder(std::string_view first, std::string_view second) override;
  void hold_interrupts() override;
  void release_interrupts() override;
  bool interrupted() override;

  dos_version version() override { return {3, 30}; }
  std::optional<disk_free_figures> disk_free(int drive) override;
  int current_drive() override { return current_drive_; }
  bool select_drive(int drive_index) override;
  // Host folders have no 12-bit allocation table to read.
  std::optional<allocation_info> read_allocation_info() override { return std::nullopt; }

  std::optional<std::vector<char>> allocate(std::size_t bytes) override;

 private:
  struct resolved {
    name_status status;
    std::filesystem::path path;  // the existing file, or where a new one goes
  };

  std::optional<std::filesystem::path> folder_of(char letter) const;
  // The host folder that holds a DOS name's last component, and that component; none for a name
  // that is not valid, an empty folder when a folder on the way is not there.
  std::optional<std::pair<std::filesystem::path, std::string>> parent_of(
      std::string_view name) const;
  resolved resolve(std::string_view name) const;
  // The drive letter and the rest of a name on a disk-image drive; none for any other name.
  std::optional<std::pair<char, std::string>> on_image(std::string_view name) const;
  std::optional<int> read_byte();

  posix_settings settings_;
  int current_drive_ = 0;
  bool input_is_terminal_ = false;
  bool input_ended_ = false;
  std::set<file_handle> written_;  // files created here, synced when closed
};

}  // namespace install
