#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "installer/change_records.h"
#include "installer/platform.h"

namespace install {

// The record of one run's changes on a destination, kept there in a file that is written anew
// before each change is made, so that a run ended in the middle of its changes (killed, or the
// machine stopped) leaves what the next run needs to undo them. It is platform-free, but only
// host platforms keep it: INSTALL.EXE has no room for it. The record takes two files,
// INST0000.JN1 and INST0000.JN2, written in turn, so that one whole record outlives a write that
// breaks off.
// What a file that the run wrote holds, so that a later run can tell that file from any other:
// its length and a checksum (32-bit FNV-1a) of its bytes.
struct content_mark {
  std::uint32_t size = 0;
  std::uint32_t checksum = 2166136261u;

  void add(std::span<const char> bytes);
};

class destination_journal {
 public:
  destination_journal(platform& system, std::string prefix);

  // The line of the record for a change; that of a placed file carries the mark of what the
  // temporary file holds.
  static std::string line_of(const recorded_change& change, const content_mark& mark = {});

  // Records a change about to be made; false when the record could not be written, and the change
  // must not be made then.
  bool add(const recorded_change& change);
  // The run is over, its changes kept or undone: the record goes. False, with a message printed,
  // when a file of it stays.
  bool close();

 private:
  std::string text() const;
  bool write_file(const std::string& name);
  std::optional<content_mark> mark_of(std::string_view name);

  platform& system_;
  std::string prefix_;
  std::vector<std::string> lines_;
  std::string current_;  // the file that holds the latest whole record
};

// Puts the destination back as it was before a run that ended in the middle of its changes, as
// that run's record says, or, when it ended while keeping them, finishes keeping them; it tells
// each step. A file is deleted only when it is one that the run wrote, so a record that outlived
// its run harms nothing. Nothing happens when there is no record.
void recover_interrupted_run(platform& system, const std::string& prefix);

// The records of changes that a host platform keeps, one journal for each destination a run
// changes; a platform hands its change_records operations on to this.
class destination_journals {
 public:
  explicit destination_journals(platform& system) : system_(system) {}

  void recover_interrupted_run(std::string_view prefix);
  bool record_change(std::string_view prefix, const recorded_change& change);
  bool forget_changes(std::string_view prefix);

 private:
  destination_journal& journal(std::string_view prefix);

  platform& system_;
  std::vector<std::pair<std::string, destination_journal>> journals_;
};

}  // namespace install
