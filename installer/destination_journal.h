#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "installer/platform.h"

namespace install {

// What a file that the run wrote holds, so that a later run can tell that file from any other:
// its length and a checksum (32-bit FNV-1a) of its bytes.
struct content_mark {
  std::uint32_t size = 0;
  std::uint32_t checksum = 2166136261u;

  void add(std::span<const char> bytes);
  bool operator==(const content_mark&) const = default;
};

// The record of one run's changes on the destination, kept there in a file that is written anew
// before each change is made, so that a run ended in the middle of its changes (killed, or the
// machine stopped) leaves what the next run needs to undo them. The record takes two files,
// INST0000.JN1 and INST0000.JN2, written in turn, so that one whole record outlives a write that
// breaks off.
class destination_journal {
 public:
  destination_journal(platform& system, std::string prefix);

  // The lines of the record, one for each kind of change.
  static std::string staged(std::string_view temporary);
  static std::string placed(std::string_view name, std::string_view temporary,
                            std::string_view aside, const content_mark& mark);
  static std::string renamed(std::string_view old_name, std::string_view new_name);
  static std::string removed(std::string_view name, std::string_view aside);
  static std::string committed();

  // Records a change about to be made; false when the record could not be written, and the change
  // must not be made then.
  bool add(const std::string& line);
  // Whether a file of the record may be on the destination.
  bool written() const { return !current_.empty(); }
  // The run is over, its changes kept or undone: the record goes. False, with a message printed,
  // when a file of it stays.
  bool close();

 private:
  std::string text() const;
  bool write_file(const std::string& name);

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

}  // namespace install
