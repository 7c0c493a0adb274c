#include "installer/destination_journal.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "installer/file_copying.h"

namespace install {

namespace {

constexpr std::string_view record_names[] = {"INST0000.JN1", "INST0000.JN2"};
constexpr std::string_view heading = "KVR INSTALL JOURNAL";
constexpr std::string_view end_line = "END";
constexpr std::string_view no_file = "-";
// A record is a few hundred bytes; anything much larger is not one.
constexpr std::size_t largest_record = 16384;

std::string hex(std::uint32_t value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = digits[value & 15];
  return text;
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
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
  unsigned long sequence = 0;
  std::vector<std::string> lines;
};

// A whole record: its heading with its number, its lines, and the end line after them.
std::optional<record> parse_record(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  if (lines.size() < 2 || !lines.front().starts_with(heading) || lines.back() != end_line) {
    return std::nullopt;
  }
  const std::vector<std::string> first = words_of(lines.front());
  if (first.size() != 4) return std::nullopt;
  record found{std::strtoul(first[3].c_str(), nullptr, 10), {lines.begin() + 1, lines.end() - 1}};
  return found;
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
    const std::optional<std::string> bytes =
        read_whole(system_, on(name), std::strtoul(size.c_str(), nullptr, 10));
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

void content_mark::add(std::span<const char> bytes) {
  size += static_cast<std::uint32_t>(bytes.size());
  for (const char byte : bytes) {
    checksum = (checksum ^ static_cast<std::uint8_t>(byte)) * 16777619u;
  }
}

destination_journal::destination_journal(platform& system, std::string prefix)
    : system_(system), prefix_(std::move(prefix)) {}

std::string destination_journal::staged(std::string_view temporary) {
  return "NEW " + std::string(temporary);
}

std::string destination_journal::placed(std::string_view name, std::string_view temporary,
                                        std::string_view aside, const content_mark& mark) {
  return "PUT " + std::string(name) + " " + std::string(temporary) + " " +
         std::string(aside.empty() ? no_file : aside) + " " + std::to_string(mark.size) + " " +
         hex(mark.checksum);
}

std::string destination_journal::renamed(std::string_view old_name, std::string_view new_name) {
  return "REN " + std::string(old_name) + " " + std::string(new_name);
}

std::string destination_journal::removed(std::string_view name, std::string_view aside) {
  return "DEL " + std::string(name) + " " + std::string(aside);
}

std::string destination_journal::committed() { return "COMMIT"; }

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

bool destination_journal::add(const std::string& line) {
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
                                           destination_journal::committed()) != latest->lines.end();
  system.print("An installation onto " + prefix + " was interrupted" +
               (keeping ? " as it ended; finishing it:\n" : "; undoing what it changed:\n"));
  if (latest && keeping) steps.finish(latest->lines);
  if (latest && !keeping) steps.undo(latest->lines);
  for (const std::string_view name : record_names) {
    const std::string composed = prefix + std::string(name);
    if (exists(system, composed)) delete_on_destination(system, prefix, std::string(name));
  }
}

}  // namespace install
