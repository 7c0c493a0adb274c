#include "installer/destination_journal.h"

#include <algorithm>
#include <optional>

#include "installer/file_copying.h"

namespace install {

namespace {

constexpr std::string_view record_names[] = {"INST0000.JN1", "INST0000.JN2"};
constexpr std::string_view heading = "KVR INSTALL JOURNAL";
constexpr std::string_view end_line = "END";
constexpr std::string_view no_file = "-";
constexpr std::string_view commit_line = "COMMIT";
// A record is a few hundred bytes; anything much larger is not one.
constexpr std::size_t largest_record = 16384;
// No file that an installation writes is larger than a floppy.
constexpr std::size_t largest_placed_file = 2880 * 1024;

std::string hex(std::uint32_t value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = digits[value & 15];
  return text;
}

std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) words.emplace_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// A count written in decimal digits; none for anything else.
std::optional<std::uint32_t> number_of(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  std::uint32_t value = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(digit - '0');
  }
  return value;
}

bool exists(platform& system, const std::string& name) {
  return !system.entries_named(name).empty();
}

// A whole file of at most `limit` bytes; none when it cannot be read or is larger.
std::optional<std::string> read_whole(platform& system, const std::string& name,
                                      std::size_t limit) {
  auto file = system.open_file(name);
  if (!file) return std::nullopt;
  std::string bytes;
  std::string buffer(4096, '\0');
  while (bytes.size() <= limit) {
    const auto count = file->read(buffer);
    if (!count) return std::nullopt;
    if (*count == 0) return bytes;
    bytes.append(buffer, 0, *count);
  }
  return std::nullopt;
}

struct record {
  std::uint32_t sequence = 0;
  std::vector<std::string> lines;
};

// A whole record: its heading with its number, its lines, and the end line after them.
std::optional<record> parse_record(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  if (lines.size() < 2 || !lines.front().starts_with(heading) || lines.back() != end_line) {
    return std::nullopt;
  }
  const std::vector<std::string> first = words_of(lines.front());
  const std::optional<std::uint32_t> sequence =
      first.size() == 4 ? number_of(first[3]) : std::nullopt;
  if (!sequence) return std::nullopt;
  return record{*sequence, {lines.begin() + 1, lines.end() - 1}};
}

// Undoes the changes of a record, the latest first, or finishes keeping them.
class recovery {
 public:
  recovery(platform& system, const std::string& prefix) : system_(system), prefix_(prefix) {}

  void undo(const std::vector<std::string>& lines) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) undo_line(words_of(*line));
  }
  // The run was keeping its changes: what it had moved aside goes, as it would have.
  void finish(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      const std::vector<std::string> words = words_of(line);
      if (words.size() >= 4 && words[0] == "PUT" && words[3] != no_file) remove(words[3]);
      if (words.size() == 3 && words[0] == "DEL") remove(words[2]);
      if (words.size() == 2 && words[0] == "NEW") remove(words[1]);
    }
  }

 private:
  std::string on(const std::string& name) const { return prefix_ + name; }
  bool here(const std::string& name) const { return exists(system_, on(name)); }
  void remove(const std::string& name) {
    if (here(name)) delete_on_destination(system_, prefix_, name);
  }
  void put_back(const std::string& aside, const std::string& name) {
    if (here(aside) && !here(name)) restore_on_destination(system_, prefix_, aside, name);
  }
  bool written_by_the_run(const std::string& name, const std::string& size,
                          const std::string& checksum) const {
    const std::optional<std::uint32_t> length = number_of(size);
    const std::optional<std::string> bytes =
        length ? read_whole(system_, on(name), *length) : std::nullopt;
    if (!bytes) return false;
    content_mark mark;
    mark.add(*bytes);
    return std::to_string(mark.size) == size && hex(mark.checksum) == checksum;
  }

  // PUT NAME TEMPORARY ASIDE SIZE CHECKSUM: the file written as TEMPORARY was to become NAME,
  // and what NAME was went to ASIDE ("-" when there was nothing).
  void undo_placing(const std::vector<std::string>& words) {
    const std::string& name = words[1];
    const std::string& temporary = words[2];
    const std::string& aside = words[3];
    if (here(temporary)) {
      remove(temporary);
      if (aside != no_file) put_back(aside, name);
      return;
    }
    const bool ours = here(name) && written_by_the_run(name, words[4], words[5]);
    if (aside != no_file && here(aside) && here(name) && !ours) {
      system_.print(on(aside) + " holds the earlier " + name + ", and " + name +
                    " was changed since: both stay\n");
      return;
    }
    if (ours) remove(name);
    if (aside != no_file) put_back(aside, name);
  }

  void undo_line(const std::vector<std::string>& words) {
    if (words.size() == 2 && words[0] == "NEW") {
      remove(words[1]);
    } else if (words.size() == 6 && words[0] == "PUT") {
      undo_placing(words);
    } else if (words.size() == 3 && words[0] == "REN") {
      put_back(words[2], words[1]);
    } else if (words.size() == 3 && words[0] == "DEL") {
      put_back(words[2], words[1]);
    }
  }

  platform& system_;
  const std::string& prefix_;
};

}  // namespace

destination_journal::destination_journal(platform& system, std::string prefix)
    : system_(system), prefix_(std::move(prefix)) {}

void content_mark::add(std::span<const char> bytes) {
  size += static_cast<std::uint32_t>(bytes.size());
  for (const char byte : bytes) {
    checksum = (checksum ^ static_cast<std::uint8_t>(byte)) * 16777619u;
  }
}

std::string destination_journal::line_of(const recorded_change& change, const content_mark& mark) {
  const std::string name(change.name);
  const std::string other(change.other);
  switch (change.what) {
    case recorded_change::kind::staged:
      return "NEW " + name;
    case recorded_change::kind::placed:
      return "PUT " + name + " " + other + " " +
             std::string(change.aside.empty() ? no_file : change.aside) + " " +
             std::to_string(mark.size) + " " + hex(mark.checksum);
    case recorded_change::kind::renamed:
      return "REN " + name + " " + other;
    case recorded_change::kind::removed:
      return "DEL " + name + " " + other;
    case recorded_change::kind::committed:
      break;
  }
  return std::string(commit_line);
}

std::string destination_journal::text() const {
  std::string text = std::string(heading) + " " + std::to_string(lines_.size()) + "\r\n";
  for (const std::string& line : lines_) text += line + "\r\n";
  return text + std::string(end_line) + "\r\n";
}

bool destination_journal::write_file(const std::string& name) {
  const std::string composed = prefix_ + name;
  auto file = system_.create_file(composed);
  if (!file) return false;
  const std::string contents = text();
  const bool stored = file->write(contents) == contents.size();
  if (file->close() && stored) return true;
  system_.delete_file(composed);
  return false;
}

std::optional<content_mark> destination_journal::mark_of(std::string_view name) {
  const std::optional<std::string> bytes =
      read_whole(system_, prefix_ + std::string(name), largest_placed_file);
  if (!bytes) return std::nullopt;
  content_mark mark;
  mark.add(*bytes);
  return mark;
}

bool destination_journal::add(const recorded_change& change) {
  std::optional<content_mark> mark = content_mark{};
  if (change.what == recorded_change::kind::placed) mark = mark_of(change.other);
  if (!mark) return false;
  const std::string line = line_of(change, *mark);
  const std::string next(current_ == record_names[0] ? record_names[1] : record_names[0]);
  // A record that an earlier failed deletion left in the way goes first.
  if (exists(system_, prefix_ + next)) system_.delete_file(prefix_ + next);
  lines_.push_back(line);
  if (!write_file(next)) {
    lines_.pop_back();
    return false;
  }
  // Should the older record stay, the newer one is told apart by its number.
  if (!current_.empty()) system_.delete_file(prefix_ + current_);
  current_ = next;
  return true;
}

bool destination_journal::close() {
  bool gone = true;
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

void recover_interrupted_run(platform& system, const std::string& prefix) {
  std::optional<record> latest;
  bool any = false;
  for (const std::string_view name : record_names) {
    const std::string composed = prefix + std::string(name);
    if (!exists(system, composed)) continue;
    any = true;
    const std::optional<std::string> text = read_whole(system, composed, largest_record);
    std::optional<record> found = text ? parse_record(*text) : std::nullopt;
    if (found && (!latest || found->sequence > latest->sequence)) latest = std::move(found);
  }
  if (!any) return;
  recovery steps(system, prefix);
  const bool keeping = latest && std::find(latest->lines.begin(), latest->lines.end(),
                                           commit_line) != latest->lines.end();
  system.print("An installation onto " + prefix + " was interrupted" +
               (keeping ? " as it ended; finishing it:\n" : "; undoing what it changed:\n"));
  if (latest && keeping) steps.finish(latest->lines);
  if (latest && !keeping) steps.undo(latest->lines);
  for (const std::string_view name : record_names) {
    const std::string composed = prefix + std::string(name);
    if (exists(system, composed)) delete_on_destination(system, prefix, std::string(name));
  }
}

destination_journal& destination_journals::journal(std::string_view prefix) {
  for (auto& [known, journal] : journals_) {
    if (known == prefix) return journal;
  }
  return journals_
      .emplace_back(std::string(prefix), destination_journal(system_, std::string(prefix)))
      .second;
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
