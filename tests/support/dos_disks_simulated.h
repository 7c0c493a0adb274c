#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/dos_disks.h"
#include "tests/support/fault_plan_simulated.h"

namespace install {

struct simulated_drive {
  std::map<std::string, std::string> files;  // upper-case name -> contents
  // Bytes the disk holds; a write beyond it stores only what still fits.
  std::uint32_t capacity = 362496;
  std::uint16_t sectors_per_cluster = 2;
  std::uint16_t bytes_per_sector = 512;
  // Reported in place of the figures that follow from the capacity and the files.
  std::optional<disk_free_figures> free_figures;
  // What DOS 1 reads from the disk; none makes the read fail.
  std::optional<allocation_info> allocation;
};

// Thrown by the operation after which a run stops dead, as a killed program does: what the run did
// up to then is on the disks, and nothing after it is done.
struct simulated_stop {};

// In-memory drives. Every file and drive operation is written to the journal, and fails when the
// fault plan says so.
class simulated_disks : public virtual dos_disks {
 public:
  // Drive A, the default drive, exists and is empty. Both references outlive the disks.
  simulated_disks(fault_plan& faults, std::vector<std::string>& journal);

  simulated_drive& add_drive(char letter);
  // The drive of that letter, added when it is not there yet.
  simulated_drive& drive(char letter);
  void put_file(std::string_view name, std::string contents);
  std::optional<std::string> file(std::string_view name) const;
  void set_version(dos_version version) { version_ = version; }
  // The run stops (simulated_stop) right after the Nth create, write, rename or delete that
  // changes a disk.
  void stop_after_changes(int nth) { stop_after_ = nth; }
  // The name as the journal and the fault plan write it: "X.COM" becomes "A:X.COM".
  static std::string full_name_of(std::string_view name);

  bool rename_file(std::string_view old_name, std::string_view new_name) override;
  bool delete_file(std::string_view name) override;
  record_count count_records(std::string_view name) override;
  std::vector<std::string> entries_named(std::string_view name) override;
  bool same_folder(std::string_view first, std::string_view second) override;

  dos_version version() override { return version_; }
  std::optional<disk_free_figures> disk_free(int drive) override;
  int current_drive() override { return current_drive_; }
  bool select_drive(int drive_index) override;
  std::optional<allocation_info> read_allocation_info() override;

 protected:
  std::optional<file_handle> open_handle(std::string_view name) override;
  std::optional<file_handle> create_handle(std::string_view name) override;
  std::optional<std::size_t> read_file(file_handle file, std::span<char> buffer) override;
  std::optional<std::size_t> write_file(file_handle file, std::span<const char> bytes) override;
  bool seek_file(file_handle file, std::uint32_t offset) override;
  bool close_file(file_handle file) override;

 private:
  struct located {
    simulated_drive* drive;
    std::string key;        // name on that drive
    std::string full_name;  // "B:NAME"
  };
  struct open_entry {
    located where;
    std::uint32_t position = 0;
  };

  std::optional<located> locate(std::string_view name);
  void note(std::string entry) { journal_.push_back(std::move(entry)); }
  void count_change();
  std::string* contents(const open_entry& entry);
  std::uint32_t bytes_used(const simulated_drive& disk) const;

  fault_plan& faults_;
  std::vector<std::string>& journal_;
  std::map<char, simulated_drive> drives_;
  std::map<file_handle, open_entry> open_files_;
  file_handle next_handle_ = 5;
  int current_drive_ = 0;
  dos_version version_{3, 30};
  std::optional<int> stop_after_;
  int changes_ = 0;
};

}  // namespace install
