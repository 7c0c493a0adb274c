#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "installer/change_records.h"
#include "installer/content_mark.h"
#include "installer/journal_record.h"
#include "installer/platform.h"

namespace install {

// The record of one run's changes on a destination (journal_record.h), kept there in a file that
// is written anew before each change is made, so that a run ended in the middle of its changes
// (killed, or the machine stopped) leaves what the next run needs to undo them. It is
// platform-free, but only host platforms keep it: INSTALL.EXE has no room for it.
class destination_journal {
 public:
  destination_journal(platform& system, std::string prefix);

  // Records a change about to be made; false when the record could not be written, and the change
  // must not be made then.
  bool add(const recorded_change& change);
  // The run is over, its changes kept or undone: the record goes. False, with a message printed,
  // when a file of it stays.
  bool close();

 private:
  bool write_file(const std::string& name);

  platform& system_;
  std::string prefix_;
  std::vector<std::string> lines_;
  std::string current_;  // the file that holds the latest whole record
};

// What a destination file holds now; none when it cannot be read as a file or holds more than
// `limit` bytes.
std::optional<content_mark> mark_of_file(platform& system, const std::string& name,
                                         std::uint32_t limit);

// The mark recorded for a file that could not be read when it was moved aside (a link to
// nothing): no file of any content has it.
inline constexpr content_mark unreadable_mark{0, 0};

// False, with a message that names the record file and says how to remove it, when the
// destination (the drive prefix, "B:" or "B:SUB\") holds a record that this program did not
// write: nothing may then be done on that destination.
bool records_are_ours(platform& system, const std::string& prefix);

// Puts the destination back as it was before a run that ended in the middle of its changes, as
// that run's record says, or, when it ended while keeping them, finishes keeping them; it tells
// each step. Only the files the record names are touched, and each is first checked against what
// the record says it holds: a file that differs stays, and is named. Nothing happens when there is
// no record, or when the record is foreign (records_are_ours).
void recover_interrupted_run(platform& system, const std::string& prefix);

// The records of changes that a host platform keeps, one journal for each destination a run
// changes; a platform hands its change_records operations on to this.
class destination_journals {
 public:
  explicit destination_journals(platform& system) : system_(system) {}

  bool records_are_ours(std::string_view prefix);
  void recover_interrupted_run(std::string_view prefix);
  bool record_change(std::string_view prefix, const recorded_change& change);
  bool forget_changes(std::string_view prefix);

 private:
  destination_journal& journal(std::string_view prefix);

  platform& system_;
  std::vector<std::pair<std::string, destination_journal>> journals_;
};

}  // namespace install
