#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/destination_journal.h"
#include "installer/platform.h"
#include "tests/support/console_simulated.h"
#include "tests/support/dos_disks_simulated.h"
#include "tests/support/fault_plan_simulated.h"

namespace install {

// What the simulated parts of one platform share: which calls fail, and what was done.
struct simulated_records {
  fault_plan plan;
  // One line per file, drive and memory operation, e.g. "read A:M_LOTUS.COM 1536 -> 1000".
  std::vector<std::string> entries;
};

// A scripted console, in-memory drives, interrupts that come on cue and memory that can run out.
// It records the screen, the message stream and every file, drive and memory operation, and a
// test can make any of these operations fail at its Nth call.
class simulated_platform final : private simulated_records,
                                 public platform,
                                 public simulated_console,
                                 public simulated_disks {
 public:
  simulated_platform() : simulated_disks(plan, entries) {}

  // The Nth call (from 1) of the operation that concerns the named file (any file when the name
  // is empty, "B:X.COM" or "X.COM" on the default drive) fails.
  void fail(operation what, int nth, std::string_view name = {});
  const std::vector<std::string>& journal() const { return entries; }

  // An interrupt comes once the journal holds that many entries; it ends nothing, it is only
  // seen by interrupted() once the program holds interrupts.
  void interrupt_at(std::size_t journal_entries) { interrupt_at_ = journal_entries; }
  bool holds_interrupts() const { return holding_interrupts_; }

  void hold_interrupts() override { holding_interrupts_ = true; }
  // The program is not ended: the run goes on as if the interrupt had not come yet.
  void release_interrupts() override { holding_interrupts_ = false; }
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
  destination_journals journals_{*this};
  std::optional<std::size_t> interrupt_at_;
  bool holding_interrupts_ = false;
};

}  // namespace install
