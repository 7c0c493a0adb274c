#pragma once

#include <string_view>

namespace install {

// One change that a run makes on its destination, as the record of its changes keeps it.
struct recorded_change {
  enum class kind {
    staged,     // `name` is a new temporary file
    placed,     // the temporary file `other` becomes `name`; what was there goes to `aside`
    renamed,    // `name` is renamed to `other`
    removed,    // `name` is moved aside to `other` until the run keeps its changes
    committed,  // the run keeps its changes: what went aside is deleted for good
  };
  kind what = kind::committed;
  std::string_view name;
  std::string_view other;
  std::string_view aside;  // empty when nothing was there
};

// The record, kept on the destination, of the changes a run makes there, each entered before it
// is made, so that a run killed in the middle of its changes leaves what the next run onto that
// destination needs to undo them. A platform where nothing but a power cut stops a run in the
// middle (DOS, with Ctrl-Break held during the changes) may keep none: the defaults record
// nothing and find nothing.
class change_records {
 public:
  virtual ~change_records() = default;

  // False, with a message that names it and says how to remove it, when the destination holds a
  // record that this program did not write; the run must then stop with nothing done.
  virtual bool records_are_ours(std::string_view prefix) {
    (void)prefix;
    return true;
  }
  // Puts back what a run that ended in the middle of its changes left on the destination (the
  // drive prefix, "B:" or "B:SUB\"), as its record says, and tells each step.
  virtual void recover_interrupted_run(std::string_view prefix) { (void)prefix; }
  // Enters a change about to be made; false when it could not be entered, and the change must not
  // be made then.
  virtual bool record_change(std::string_view prefix, const recorded_change& change) {
    (void)prefix;
    (void)change;
    return true;
  }
  // The run is over, its changes kept or undone: the record goes. False, with a message printed,
  // when some of it stays.
  virtual bool forget_changes(std::string_view prefix) {
    (void)prefix;
    return true;
  }
};

}  // namespace install
