#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/platform.h"

namespace install {

// The platform operations that a test can make fail.
enum class operation {
  open,
  create,
  read,
  short_read,  // the read delivers only half of what it would
  write,
  short_write,  // the write stores only half of what it is handed
  seek,
  close,
  rename,
  remove,
  count_records,
  disk_free,
  select_drive,
  allocation_info,
  allocate,
};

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

// In-memory drives and a scripted keyboard. It records the screen, the message stream and every
// file operation, and a test can make any operation fail at its Nth call.
class simulated_platform final : public platform {
 public:
  // Drive A, the default drive, exists and is empty.
  simulated_platform();

  simulated_drive& add_drive(char letter);
  // The drive of that letter, added when it is not there yet.
  simulated_drive& drive(char letter);
  void put_file(std::string_view name, std::string contents);
  std::optional<std::string> file(std::string_view name) const;
  void set_version(dos_version version) { version_ = version; }

  // The keyboard is a queue of keys typed in order; Enter is "\r". A read waits for the next key
  // in the queue and takes it, but key_waiting sees the next key only once it has been typed.
  // Keys typed ahead, waiting at once.
  void type(std::string_view keys);
  // Keys that the user types while the program polls: key_waiting sees them from its
  // (polls + 1)th call on, counted from the start of the run.
  void type_after_polls(int polls, std::string_view keys);
  // Keys that the user types only when the program waits for them: key_waiting never sees them.
  void type_when_asked(std::string_view keys);
  // After the keys in the queue, the keyboard ends, as a host's standard input does.
  void end_input() { input_closed_ = true; }
  // The Nth call (from 1) of the operation that concerns the named file (any file when the name
  // is empty, "B:X.COM" or "X.COM" on the default drive) fails.
  void fail(operation what, int nth, std::string_view name = {});

  // An interrupt comes once the journal holds that many entries; it ends nothing, it is only
  // seen by interrupted() once the program holds interrupts.
  void interrupt_at(std::size_t journal_entries) { interrupt_at_ = journal_entries; }
  bool holds_interrupts() const { return holding_interrupts_; }

  // Message stream and console interleaved as the screen shows them.
  const std::string& screen() const { return screen_; }
  const std::string& messages() const { return messages_; }
  // One line per file, drive and memory operation, e.g. "read A:M_LOTUS.COM 1536 -> 1000".
  const std::vector<std::string>& journal() const { return journal_; }
  // Reads of the keyboard that found the script used up.
  int unscripted_reads() const { return unscripted_reads_; }
  // Keys of the script that nothing has read yet.
  std::string keys_left() const;

  void print(std::string_view text) override;
  void print_console(std::string_view text) override;
  std::string read_answer() override;
  bool key_waiting() override;
  int read_key() override;
  bool input_ended() override;

  bool rename_file(std::string_view old_name, std::string_view new_name) override;
  bool delete_file(std::string_view name) override;
  record_count count_records(std::string_view name) override;
  std::vector<std::string> entries_named(std::string_view name) override;
  bool same_folder(std::string_view first, std::string_view second) override;
  void hold_interrupts() override { holding_interrupts_ = true; }
  // The program is not ended: the run goes on as if the interrupt had not come yet.
  void release_interrupts() override { holding_interrupts_ = false; }
  bool interrupted() override;

  dos_version version() override { return version_; }
  std::optional<disk_free_figures> disk_free(int drive) override;
  int current_drive() override { return current_drive_; }
  bool select_drive(int drive_index) override;
  std::optional<allocation_info> read_allocation_info() override;

  std::optional<std::vector<char>> allocate(std::size_t bytes) override;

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
  struct typed_keys {
    std::string keys;
    int typed_at_poll;  // the call of key_waiting from which on they are seen
  };
  struct fault {
    operation what;
    int nth;
    std::string name;
    int seen = 0;
  };

  std::optional<located> locate(std::string_view name);
  bool faulted(operation what, std::string_view full_name);
  void note(std::string entry) { journal_.push_back(std::move(entry)); }
  void note_unscripted_read();
  void drop_read_keys();
  std::optional<char> next_key();
  std::string* contents(const open_entry& entry);
  std::uint32_t bytes_used(const simulated_drive& disk) const;

  std::map<char, simulated_drive> drives_;
  std::map<file_handle, open_entry> open_files_;
  file_handle next_handle_ = 5;
  int current_drive_ = 0;
  dos_version version_{3, 30};
  std::vector<fault> faults_;
  std::vector<typed_keys> keys_;
  int key_polls_ = 0;
  bool input_closed_ = false;
  std::string screen_;
  std::string messages_;
  std::vector<std::string> journal_;
  int unscripted_reads_ = 0;
  std::optional<std::size_t> interrupt_at_;
  bool holding_interrupts_ = false;
};

}  // namespace install
