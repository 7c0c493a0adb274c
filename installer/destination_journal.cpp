/*
 * Keeps the record of a run's changes in two file names used in turn, with one journal for each
 * destination prefix. Each change adds a line, and the whole record is written under the other
 * name before the older file is deleted, so that from the second change on a whole record stays on
 * the disk while the next is written. An add must succeed before its change is made, because it
 * reads the files as they stand under their old names.
 */
#include "installer/destination_journal.h"

#include <limits>

namespace install {

namespace {

bool exists(platform& system, const std::string& name) {
  return !system.entries_named(name).empty();
}

// What a file to be moved aside holds, or the mark of one that cannot be read.
content_mark earlier_mark(platform& system, const std::string& name) {
  return mark_of_file(system, name, std::numeric_limits<std::uint32_t>::max())
      .value_or(unreadable_mark);
}

}  // namespace

std::optional<content_mark> mark_of_file(platform& system, const std::string& name,
                                         std::uint32_t limit) {
  auto file = system.open_file(name);
  if (!file) return std::nullopt;
  content_mark mark;
  std::vector<char> buffer(4096);
  for (;;) {
    const auto count = file->read(buffer);
    if (!count) return std::nullopt;
    if (*count == 0) return mark;
    // Subtracting from the limit avoids a sum that could overflow when the limit is the largest
    // 32-bit value. With a limit of 5000 and 4096 bytes counted, a further read of 1000 exceeds
    // the 904 left and gives none.
    if (*count > limit - mark.size) return std::nullopt;
    mark.add(std::span<const char>(buffer.data(), *count));
  }
}

destination_journal::destination_journal(platform& system, std::string prefix)
    : system_(system), prefix_(std::move(prefix)) {}

bool destination_journal::write_file(const std::string& name) {
  const std::string composed = prefix_ + name;
  auto file = system_.create_file(composed);
  if (!file) return false;
  const std::string contents = record_text(lines_);
  const bool stored = file->write(contents) == contents.size();
  // close comes first in the condition so that the file is closed even after a short write, before
  // it is deleted below.
  if (file->close() && stored) return true;
  system_.delete_file(composed);
  return false;
}

bool destination_journal::add(const recorded_change& change) {
  using verb = journal_entry::verb;
  journal_entry entry;
  entry.name = change.name;
  switch (change.what) {
    case recorded_change::kind::staged:
      entry.what = verb::staged;
      break;
    case recorded_change::kind::committed:
      // Nothing is filled in here: the entry keeps the verb that a new journal_entry starts with.
      break;
    case recorded_change::kind::placed: {
      entry.what = verb::placed;
      entry.temporary = change.other;
      entry.aside = change.aside;
      // The temporary file is complete now: what it holds tells it, and the file it becomes,
      // from any other.
      const std::optional<content_mark> written = mark_of_file(
          system_, prefix_ + entry.temporary, std::numeric_limits<std::uint32_t>::max());
      // Refused before a line is added or a file written, so the journal stays as it was.
      if (!written) return false;
      entry.written = *written;
      if (!entry.aside.empty()) entry.earlier = earlier_mark(system_, prefix_ + entry.name);
      break;
    }
    case recorded_change::kind::renamed:
    case recorded_change::kind::removed:
      entry.what = change.what == recorded_change::kind::renamed ? verb::renamed : verb::removed;
      entry.aside = change.other;
      entry.earlier = earlier_mark(system_, prefix_ + entry.name);
      break;
  }
  // current_ is empty at first, so three changes are written to the first name, the second and the
  // first again.
  const std::string next(current_ == record_names[0] ? record_names[1] : record_names[0]);
  // A record that an earlier failed deletion left in the way goes first.
  if (exists(system_, prefix_ + next)) system_.delete_file(prefix_ + next);
  lines_.push_back(line_of(entry));
  if (!write_file(next)) {
    // The line is taken back so that lines_ again matches the record still held in current_.
    lines_.pop_back();
    return false;
  }
  // Should the older record stay, the newer one is told apart by its one line more.
  if (!current_.empty()) system_.delete_file(prefix_ + current_);
  current_ = next;
  return true;
}

bool destination_journal::close() {
  bool gone = true;
  // Both names are tried, not just current_, since add may have failed to delete the older file; a
  // failure on one does not spare the other.
  for (const std::string_view name : record_names) {
    const std::string composed = prefix_ + std::string(name);
    if (exists(system_, composed) && !system_.delete_file(composed)) {
      system_.print("Unable to delete " + composed + ", the record of this installation\n");
      gone = false;
    }
  }
  lines_.clear();
  current_.clear();
  return gone;
}

destination_journal& destination_journals::journal(std::string_view prefix) {
  for (auto& [known, journal] : journals_) {
    if (known == prefix) return journal;
  }
  // A later emplace_back may move the journals, so the reference is for immediate use and must not
  // be stored.
  return journals_
      .emplace_back(std::string(prefix), destination_journal(system_, std::string(prefix)))
      .second;
}

bool destination_journals::records_are_ours(std::string_view prefix) {
  // The qualification selects the free function; the bare name would find this member instead.
  return install::records_are_ours(system_, std::string(prefix));
}

void destination_journals::recover_interrupted_run(std::string_view prefix) {
  install::recover_interrupted_run(system_, std::string(prefix));
}

bool destination_journals::record_change(std::string_view prefix, const recorded_change& change) {
  if (journal(prefix).add(change)) return true;
  // Any other change that fails to be recorded fails as the change itself would, and says so.
  if (change.what == recorded_change::kind::committed) {
    system_.print("\nUnable to write the record of this installation on drive " +
                  std::string(prefix) + "\n");
  }
  return false;
}

bool destination_journals::forget_changes(std::string_view prefix) {
  return journal(prefix).close();
}

}  // namespace install
