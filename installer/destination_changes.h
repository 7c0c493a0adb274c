#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/change_records.h"
#include "installer/platform.h"

namespace install {

// A destination file being written under a temporary name in its folder.
struct staged_file {
  dos_file file;
  std::string temporary_name;  // without the destination prefix
};

// Every change that one run makes on the destination disk, kept so that it can be undone. A file
// is written under a temporary name and put in place only when complete; a file that it replaces,
// or that the user chose to delete, is only moved aside under a temporary name until the whole
// run has succeeded. Each change is entered in the platform's record of changes before it is
// made, so that even a run killed in the middle can be undone by the next. From the first change
// until the run ends, interrupts are held (platform::hold_interrupts) so that the run can put the
// disk back, or finish keeping the changes once it has begun to.
class destination_changes {
 public:
  destination_changes(platform& system, std::string prefix);

  platform& system() { return system_; }
  const std::string& prefix() const { return prefix_; }

  // Opens a new file under a free temporary name; none when none can be created.
  std::optional<staged_file> stage();
  // Closes the staged file and puts it in place under name, moving whatever is there aside. False
  // when closing fails or the name cannot be freed (a folder is there); the staged file is then
  // deleted.
  bool place(staged_file file, std::string_view name);
  // Closes and deletes a staged file that is not wanted.
  void discard(staged_file file);
  // rename_on_destination, undone by restore_on_destination.
  bool rename(std::string_view old_name, std::string_view new_name);
  // Says "deleted", as delete_on_destination does, but keeps the file aside until keep().
  bool remove(std::string_view name);
  // Whether anything of that name is on the destination.
  bool exists(std::string_view name);

  // The run succeeded: what was moved aside is deleted for good. False, with nothing of it done,
  // when the record of changes cannot say so first (the record says why); the run must then undo
  // its changes.
  bool keep();
  // The run failed: every change is undone, the latest first. Whatever cannot be put back stays
  // under its temporary name, so that no content is lost.
  void undo();

 private:
  enum class kind { placed, renamed, removed };
  struct change {
    kind what;
    std::string name;
    std::string other;  // the aside name (placed: empty when nothing was replaced), or new name
  };

  std::string composed(std::string_view name) const { return prefix_ + std::string(name); }
  bool record(recorded_change::kind what, std::string_view name, std::string_view other = {},
              std::string_view aside = {});
  std::string free_name(std::string_view extension);
  void undo(const change& done);
  // Nothing is changed after all: the record goes, and interrupts end the program again.
  void release_if_unchanged();

  platform& system_;
  std::string prefix_;
  std::vector<change> changes_;
  int last_number_ = 0;
  int staged_ = 0;  // staged files not yet placed or discarded
};

}  // namespace install
