/*
 * Settles a destination from the record files that an interrupted run left on it. Both entry
 * points read those files through read_journal(), and a foreign or unreadable one stops them with
 * a message before anything is changed. recover_interrupted_run() then gives the entries to
 * recovery, which finishes a run whose last entry is COMMIT and undoes any other, and deletes the
 * record files at the end. An entry alone does not tell how far its change got, so the steps judge
 * that from the files they find.
 */
#include <algorithm>
#include <array>

#include "installer/destination_journal.h"
#include "installer/file_copying.h"

namespace install {

namespace {

bool exists(platform& system, const std::string& name) {
  return !system.entries_named(name).empty();
}

// The record files of a destination as journal_record reads them; an unreadable one is foreign.
journal_reading read_journal(platform& system, const std::string& prefix) {
  std::array<std::optional<std::string>, std::size(record_names)> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string composed = prefix + std::string(record_names[i]);
    if (!exists(system, composed)) continue;
    auto file = system.open_file(composed);
    std::string text;
    std::vector<char> buffer(4096);
    // A file that did not open takes the same way out as a failed read. At a size of 16384 the
    // text is not yet over the limit, so one more read of up to 4096 is added and at most 20480
    // characters are held, enough for read_records() to find the file too large.
    for (;;) {
      const auto count = file ? file->read(buffer) : std::nullopt;
      if (!count) {
        journal_reading reading;
        reading.foreign_file = record_names[i];
        reading.foreign_reason = "it cannot be read";
        return reading;
      }
      if (*count == 0 || text.size() > largest_record) break;
      text.append(buffer.data(), *count);
    }
    // An empty file gives an empty string, not none, so it still counts as there and is taken as a
    // record cut off at its very start.
    texts[i] = std::move(text);
  }
  return read_records(texts);
}

void say_foreign(platform& system, const std::string& prefix, const journal_reading& reading) {
  const std::string file = prefix + reading.foreign_file;
  system.print(
      file + " is not a record that this program wrote (" + reading.foreign_reason +
      "), so nothing was done with it and nothing was installed. If no installation onto " +
      prefix + " was interrupted, delete " + file + " and run the installation again.\n");
}

// Undoes the changes of a record, the latest first, or finishes keeping them. Every file is
// first checked against what the record says it holds.
class recovery {
 public:
  recovery(platform& system, const std::string& prefix, const std::vector<journal_entry>& entries)
      : system_(system), prefix_(prefix), entries_(entries) {}

  // Going backwards frees a name before its backup returns. With REN N B and then PUT N T -,
  // undoing PUT deletes the new N and undoing REN moves B back to N; the other way round,
  // put_back() would find N taken and leave B where it is.
  void undo() {
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) undo(*entry);
  }
  // The run was keeping its changes: what it had moved aside goes, as it would have.
  void finish() {
    for (const journal_entry& entry : entries_) {
      if (entry.what == journal_entry::verb::staged) remove_unfinished(entry.name);
      // The aside name of a REN is the backup, which stays when the changes are kept, so only PUT
      // and DEL count here.
      const bool aside =
          entry.what == journal_entry::verb::placed || entry.what == journal_entry::verb::removed;
      if (aside && !entry.aside.empty()) remove_if_it_holds(entry.aside, entry.earlier, entry.name);
    }
  }

 private:
  std::string on(const std::string& name) const { return prefix_ + name; }
  bool here(const std::string& name) const { return exists(system_, on(name)); }
  bool holds(const std::string& name, const content_mark& mark) const {
    const std::optional<content_mark> now = mark_of_file(system_, on(name), mark.size);
    // A file that had no readable mark when it was recorded matches only if it gives none now
    // either.
    return mark == unreadable_mark ? !now : now == mark;
  }
  // A temporary with a PUT entry is left to that entry, which checks its content;
  // remove_unfinished() would delete it by name alone, even after undo_placing() had decided that
  // it stays.
  bool placed(const std::string& temporary) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const journal_entry& entry) {
      return entry.what == journal_entry::verb::placed && entry.temporary == temporary;
    });
  }

  // A temporary file that the run never finished writing: only its name, which nothing but the
  // installer gives, tells it.
  void remove_unfinished(const std::string& temporary) {
    if (!placed(temporary) && here(temporary)) delete_on_destination(system_, prefix_, temporary);
  }
  // `of`: the file whose earlier content an aside file holds, for the message; empty for a file
  // the run wrote.
  void remove_if_it_holds(const std::string& name, const content_mark& mark,
                          const std::string& of = {}) {
    if (!here(name)) return;
    if (holds(name, mark)) {
      delete_on_destination(system_, prefix_, name);
    } else if (of.empty()) {
      system_.print(on(name) + " is not the file that run wrote, so it stays\n");
    } else {
      system_.print(on(name) + " is not the " + of + " that run moved aside, so it stays\n");
    }
  }
  // Nothing is overwritten: when `name` is there again, the aside file stays as it is, without a
  // message.
  void put_back(const std::string& aside, const std::string& name, const content_mark& mark) {
    if (aside.empty() || !here(aside) || here(name)) return;
    if (holds(aside, mark)) {
      restore_on_destination(system_, prefix_, aside, name);
    } else {
      system_.print(on(aside) + " is not the " + name + " that run moved aside, so it stays\n");
    }
  }

  // For PUT N T A, a T that is still there means it never became N, so T goes and N is not
  // touched. With T gone, N is deleted only if it holds what the run wrote, which clears the name
  // for A to return.
  void undo_placing(const journal_entry& entry) {
    if (here(entry.temporary)) {
      remove_if_it_holds(entry.temporary, entry.written);
    } else if (here(entry.name) && !holds(entry.name, entry.written)) {
      if (!entry.aside.empty() && here(entry.aside)) {
        system_.print(on(entry.aside) + " holds the earlier " + entry.name + ", and " + entry.name +
                      " was changed since: both stay\n");
        return;
      }
      system_.print(on(entry.name) + " is not the file that run wrote, so it stays\n");
    } else if (here(entry.name)) {
      delete_on_destination(system_, prefix_, entry.name);
    }
    put_back(entry.aside, entry.name, entry.earlier);
  }

  void undo(const journal_entry& entry) {
    switch (entry.what) {
      case journal_entry::verb::staged:
        remove_unfinished(entry.name);
        return;
      case journal_entry::verb::placed:
        undo_placing(entry);
        return;
      case journal_entry::verb::renamed:
      case journal_entry::verb::removed:
        put_back(entry.aside, entry.name, entry.earlier);
        return;
      // Not reached: a record ending in COMMIT goes to finish(), and one with a change after
      // COMMIT is foreign.
      case journal_entry::verb::committed:
        return;
    }
  }

  platform& system_;
  // Both references belong to the caller and must outlive this object.
  const std::string& prefix_;
  const std::vector<journal_entry>& entries_;
};

}  // namespace

bool records_are_ours(platform& system, const std::string& prefix) {
  const journal_reading reading = read_journal(system, prefix);
  if (reading.foreign_file.empty()) return true;
  say_foreign(system, prefix, reading);
  return false;
}

void recover_interrupted_run(platform& system, const std::string& prefix) {
  const journal_reading reading = read_journal(system, prefix);
  if (!reading.foreign_file.empty()) {
    say_foreign(system, prefix, reading);
    return;
  }
  if (reading.files.empty()) return;
  // A whole record may list no changes, so the entries are checked for being empty before the last
  // one is looked at.
  const bool keeping = reading.entries && !reading.entries->empty() &&
                       reading.entries->back().what == journal_entry::verb::committed;
  system.print("An installation onto " + prefix + " was interrupted" +
               (keeping ? " as it ended; finishing it:\n" : "; undoing what it changed:\n"));
  // There are no entries when only the first record was begun; then just the record files have to
  // go.
  if (reading.entries) {
    recovery steps(system, prefix, *reading.entries);
    if (keeping) {
      steps.finish();
    } else {
      steps.undo();
    }
  }
  // Last, because the record is the only account of what is left to do: if recovery breaks off
  // earlier, the next call still finds it.
  for (const std::string& name : reading.files) delete_on_destination(system, prefix, name);
}

}  // namespace install
