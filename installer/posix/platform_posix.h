#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "installer/destination_journal.h"
#include "installer/platform.h"
#include "installer/posix/console_posix.h"
#include "installer/posix/dos_disks_posix.h"
#include "installer/posix/saved_terminals_posix.h"
#include "installer/posix/signal_guard_posix.h"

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

// DOS and the PC over a POSIX host: the console on file descriptors, the disks in folders,
// interrupts as termination signals, memory from the heap, and a record of the changes on each
// destination that the next run can undo a killed run's changes from.
class posix_platform final : public platform, public posix_console, public posix_disks {
 public:
  explicit posix_platform(const posix_settings& settings);

  void hold_interrupts() override;
  void release_interrupts() override;
  bool interrupted() override;

  std::optional<std::vector<char>> allocate(std::size_t bytes) override;

  bool records_are_ours(std::string_view prefix) override {
    return journals_.records_are_ours(prefix);
  }
  void recover_interrupted_run(std::string_view prefix) override {
    journals_.recover_interrupted_run(prefix);
  }
  bool record_change(std::string_view prefix, const recorded_change& change) override {
    return journals_.record_change(prefix, change);
  }
  bool forget_changes(std::string_view prefix) override { return journals_.forget_changes(prefix); }

 private:
  signal_guard* signals_;
  destination_journals journals_{*this};
};

}  // namespace install
