/*
 * Makes changes on the destination so that they can be taken back until the run keeps them. A new
 * file is written under a temporary name from stage() and then goes to place() or discard(); files
 * in its way are renamed aside, not deleted. Each change is recorded through the platform before
 * it is made and, once done, joins changes_, which undo() walks backwards and keep() uses to
 * delete what was set aside.
 */
#include "installer/destination_changes.h"

#include "installer/file_copying.h"

namespace install {

namespace {

// Temporary names are tried in turn until a free one is found; a folder full of them is a folder
// that something else is wrong with.
constexpr int temporary_names = 999;

}  // namespace

destination_changes::destination_changes(platform& system, std::string prefix)
    : system_(system), prefix_(std::move(prefix)) {}

bool destination_changes::exists(std::string_view name) {
  return !system_.entries_named(composed(name)).empty();
}

// The number only grows, so one object does not offer a name twice: INST0001.NEW may be followed
// by INST0002.OLD. After 999 the result is empty, which callers treat as failure.
std::string destination_changes::free_name(std::string_view extension) {
  while (last_number_ < temporary_names) {
    const std::string number = std::to_string(++last_number_);
    const std::string candidate =
        "INST" + std::string(4 - number.size(), '0') + number + "." + std::string(extension);
    if (!exists(candidate)) return candidate;
  }
  return {};
}

bool destination_changes::record(recorded_change::kind what, std::string_view name,
                                 std::string_view other, std::string_view aside) {
  return system_.record_change(prefix_, {what, name, other, aside});
}

// Interrupts are held while the destination differs from what it was: from just before a change
// until the run ends, or until a change that did not happen leaves nothing to undo.
void destination_changes::release_if_unchanged() {
  // staged_ counts temporary files not yet placed or discarded, which also need undoing. If the
  // record cannot be removed, interrupts stay held.
  if (!changes_.empty() || staged_ != 0) return;
  if (system_.forget_changes(prefix_)) system_.release_interrupts();
}

std::optional<staged_file> destination_changes::stage() {
  system_.hold_interrupts();
  const std::string name = free_name("NEW");
  auto file = name.empty() || !record(recorded_change::kind::staged, name)
                  ? std::nullopt
                  : system_.create_file(composed(name));
  if (!file) {
    release_if_unchanged();
    return std::nullopt;
  }
  ++staged_;
  return staged_file{std::move(*file), name};
}

// Each step runs only if those before it succeeded. Closing comes first, since a failed close
// means the new contents cannot be relied on, and the old file must not move before that is known.
bool destination_changes::place(staged_file file, std::string_view name) {
  const std::string temporary = composed(file.temporary_name);
  const bool closed = file.file.close();
  const bool in_the_way = closed && exists(name);
  const std::string aside = in_the_way ? free_name("OLD") : std::string();
  const bool recorded = closed && (!in_the_way || !aside.empty()) &&
                        record(recorded_change::kind::placed, name, file.temporary_name, aside);
  const bool moved = recorded && (!in_the_way || system_.rename_file(composed(name), aside));
  const bool renamed = moved && system_.rename_file(temporary, name);
  --staged_;
  if (!renamed) {
    system_.delete_file(temporary);
    // The old file goes back only if it had really been moved aside.
    if (moved && in_the_way) system_.rename_file(composed(aside), name);
    release_if_unchanged();
    return false;
  }
  changes_.push_back({kind::placed, std::string(name), aside});
  return true;
}

void destination_changes::discard(staged_file file) {
  file.file.close();
  system_.delete_file(composed(file.temporary_name));
  --staged_;
  release_if_unchanged();
}

bool destination_changes::rename(std::string_view old_name, std::string_view new_name) {
  system_.hold_interrupts();
  if (!record(recorded_change::kind::renamed, old_name, new_name) ||
      !rename_on_destination(system_, prefix_, old_name, new_name)) {
    release_if_unchanged();
    return false;
  }
  changes_.push_back({kind::renamed, std::string(old_name), std::string(new_name)});
  return true;
}

bool destination_changes::remove(std::string_view name) {
  system_.hold_interrupts();
  const std::string aside = exists(name) ? free_name("OLD") : std::string();
  // An empty name means that the file does not exist or no temporary name is free; both count as
  // failure.
  if (aside.empty() || !record(recorded_change::kind::removed, name, aside) ||
      !system_.rename_file(composed(name), aside)) {
    release_if_unchanged();
    return false;
  }
  changes_.push_back({kind::removed, std::string(name), aside});
  system_.print(composed(name) + " deleted\n");
  return true;
}

bool destination_changes::keep() {
  // The commit is recorded before anything is deleted. If that fails, the files set aside are all
  // still there and undo() remains possible.
  if (!record(recorded_change::kind::committed, {})) return false;
  for (const change& done : changes_) {
    // For a rename, other is the file's new name, so deleting it would destroy the file itself.
    if (done.what == kind::renamed || done.other.empty()) continue;
    if (!system_.delete_file(composed(done.other))) {
      system_.print("Unable to delete " + composed(done.other) + ", the earlier " + done.name +
                    "\n");
    }
  }
  changes_.clear();
  system_.forget_changes(prefix_);
  return true;
}

void destination_changes::undo(const change& done) {
  switch (done.what) {
    case kind::placed:
      if (done.other.empty()) {
        delete_on_destination(system_, prefix_, done.name);
      } else if (system_.delete_file(composed(done.name)) &&
                 system_.rename_file(composed(done.other), done.name)) {
        system_.print(composed(done.name) + " restored\n");
      }
      return;
    case kind::renamed:
      restore_on_destination(system_, prefix_, done.other, done.name);
      return;
    case kind::removed:
      if (system_.rename_file(composed(done.other), done.name)) {
        system_.print(composed(done.name) + " restored\n");
      }
      return;
  }
}

void destination_changes::undo() {
  // Newest first: if AUTOEXEC.OLD was removed and AUTOEXEC.BAT then renamed to it, the rename must
  // be reversed before the removed file can have its name back.
  for (auto done = changes_.rbegin(); done != changes_.rend(); ++done) undo(*done);
  changes_.clear();
  system_.forget_changes(prefix_);
}

}  // namespace install
