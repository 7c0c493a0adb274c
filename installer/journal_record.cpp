#include "installer/journal_record.h"

#include <algorithm>
#include <limits>
#include <set>

#include "installer/installed_names.h"

namespace install {

namespace {

constexpr std::string_view heading = "KVR INSTALL JOURNAL ";
constexpr std::string_view end_word = "END ";
constexpr std::string_view line_end = "\r\n";
constexpr std::string_view no_file = "-";

std::string heading_line(std::size_t count) {
  return std::string(heading) + std::to_string(count) + std::string(line_end);
}

std::string checksum_of(std::string_view text) {
  content_mark mark;
  mark.add(text);
  return hex_of(mark.checksum);
}

std::string mark_words(const content_mark& mark) {
  return std::to_string(mark.size) + " " + hex_of(mark.checksum);
}

// A name as a message may show it: bytes that a terminal would take as controls become '?'.
std::string shown(std::string_view text) {
  std::string safe(text.substr(0, 64));
  for (char& c : safe) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  }
  return safe;
}

// A 32-bit count written in decimal digits, as the record writes it; none for anything else.
std::optional<std::uint32_t> number_of(std::string_view digits) {
  if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::optional<content_mark> mark_of(std::string_view size, std::string_view checksum) {
  const std::optional<std::uint32_t> length = number_of(size);
  if (!length || checksum.size() != 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char digit : checksum) {
    const auto at = std::string_view("0123456789ABCDEF").find(digit);
    if (at == std::string_view::npos) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(at);
  }
  return content_mark{*length, value};
}

// The words of a line parted by single spaces; none when spaces are doubled, leading or trailing.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at <= line.size();) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end == at) return {};
    words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// Checks the lines of a record one by one against what this program writes.
class line_reader {
 public:
  std::optional<journal_entry> read(std::string_view line, std::string& why) {
    const std::vector<std::string_view> words = words_of(line);
    why.clear();
    std::optional<journal_entry> entry = words.empty() ? std::nullopt : entry_of(words, why);
    if (!entry && why.empty()) why = "a line this program does not write: " + shown(line);
    if (entry && committed_) why = "a change after the run kept its changes";
    if (entry && entry->what == journal_entry::verb::committed) committed_ = true;
    return why.empty() ? entry : std::nullopt;
  }

 private:
  // Empty when the name is the installer's own of that kind, or why not.
  std::string refused(std::string_view name, bool ours) {
    if (ours) return {};
    if (name.find_first_of("\\/:") != std::string_view::npos || name.find("..") != name.npos) {
      return "a name with a folder or a drive in it: " + shown(name);
    }
    return "a name that is not one the installer gives: " + shown(name);
  }
  // A temporary name is used for one file only, as the run that chose it found it free.
  std::string taken_again(std::set<std::string, std::less<>>& seen, std::string_view name) {
    return seen.emplace(name).second ? std::string() : "a temporary named twice: " + shown(name);
  }

  std::optional<journal_entry> entry_of(const std::vector<std::string_view>& words,
                                        std::string& why) {
    using verb = journal_entry::verb;
    const std::string_view what = words[0];
    journal_entry entry;
    if (what == "COMMIT" && words.size() == 1) return entry;
    if (what == "NEW" && words.size() == 2) {
      why = refused(words[1], is_temporary_name(words[1], "NEW"));
      if (why.empty()) why = taken_again(staged_, words[1]);
      entry.what = verb::staged;
      entry.name = words[1];
      return entry;
    }
    const bool placed = what == "PUT" && (words.size() == 6 || words.size() == 8);
    if (placed) return placed_entry(words, why);
    if ((what != "REN" && what != "DEL") || words.size() != 5) return std::nullopt;
    const std::optional<content_mark> earlier = mark_of(words[3], words[4]);
    if (!earlier) return std::nullopt;
    entry.name = words[1];
    entry.aside = words[2];
    entry.earlier = *earlier;
    if (what == "REN") {
      why = refused(words[1], is_installed_name(words[1]));
      if (why.empty()) why = refused(words[2], is_backup_of(words[1], words[2]));
      entry.what = verb::renamed;
      return entry;
    }
    why = refused(words[1], is_installed_name(words[1]));
    if (why.empty()) why = refused(words[2], is_temporary_name(words[2], "OLD"));
    if (why.empty()) why = taken_again(aside_, words[2]);
    entry.what = verb::removed;
    return entry;
  }

  // PUT NAME TEMPORARY - SIZE CHECKSUM, or PUT NAME TEMPORARY ASIDE SIZE CHECKSUM SIZE CHECKSUM
  // with the mark of the earlier file last.
  std::optional<journal_entry> placed_entry(const std::vector<std::string_view>& words,
                                            std::string& why) {
    const bool aside = words.size() == 8;
    const std::optional<content_mark> written = mark_of(words[4], words[5]);
    const std::optional<content_mark> earlier =
        aside ? mark_of(words[6], words[7]) : content_mark{};
    if (!written || !earlier || (words[3] == no_file) == aside) return std::nullopt;
    why = refused(words[1], is_installed_name(words[1]));
    if (why.empty()) why = refused(words[2], is_temporary_name(words[2], "NEW"));
    if (why.empty() && !staged_.contains(words[2])) {
      why = "a file placed that the run did not make: " + shown(words[2]);
    }
    if (why.empty()) why = taken_again(placed_, words[2]);
    if (why.empty() && aside) why = refused(words[3], is_temporary_name(words[3], "OLD"));
    if (why.empty() && aside) why = taken_again(aside_, words[3]);
    return journal_entry{journal_entry::verb::placed,
                         std::string(words[1]),
                         std::string(words[2]),
                         aside ? std::string(words[3]) : std::string(),
                         *written,
                         *earlier};
  }

  std::set<std::string, std::less<>> staged_, placed_, aside_;
  bool committed_ = false;
};

// One record file as read: whole, cut off before its end line, or foreign.
struct parsed_record {
  enum class state { whole, cut, foreign } how = state::foreign;
  std::vector<std::string> lines;  // whole: the change lines
  std::vector<journal_entry> entries;
  std::string why;  // foreign
};

parsed_record parse(std::string_view text) {
  parsed_record parsed;
  if (text.size() > largest_record) {
    parsed.why = "larger than any record";
    return parsed;
  }
  // Its whole lines; a record whose last whole line is not the end line was cut off.
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find(line_end, at)) != std::string_view::npos;) {
    lines.push_back(text.substr(at, end - at));
    at = end + line_end.size();
  }
  if (at != text.size() || lines.empty() || !lines.back().starts_with(end_word)) {
    parsed.how = parsed_record::state::cut;
    return parsed;
  }
  const std::size_t end_at = text.size() - lines.back().size() - line_end.size();
  if (lines.back() != std::string(end_word) + checksum_of(text.substr(0, end_at))) {
    parsed.why = "its checksum is wrong";
    return parsed;
  }
  lines.pop_back();
  if (lines.empty() ||
      std::string(lines[0]) + std::string(line_end) != heading_line(lines.size() - 1)) {
    parsed.why = "its heading is not this program's";
    return parsed;
  }
  line_reader reader;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::optional<journal_entry> entry = reader.read(lines[i], parsed.why);
    if (!entry) return parsed;
    parsed.entries.push_back(std::move(*entry));
    parsed.lines.emplace_back(lines[i]);
  }
  parsed.how = parsed_record::state::whole;
  return parsed;
}

// Whether `newer` is `older` with one change more, as the next record of the same run is.
bool follows(const parsed_record& newer, const parsed_record& older) {
  return newer.lines.size() == older.lines.size() + 1 &&
         std::equal(older.lines.begin(), older.lines.end(), newer.lines.begin());
}

// Whether a cut record is the beginning of the record that would follow `whole` (the first
// record when there is none): the write of the run's next record, broken off.
bool begins_next(std::string_view cut, const parsed_record* whole) {
  std::string next = heading_line(whole ? whole->lines.size() + 1 : 1);
  if (whole) {
    for (const std::string& line : whole->lines) next += line + std::string(line_end);
  }
  return std::string_view(next).starts_with(cut);
}

}  // namespace

std::string line_of(const journal_entry& entry) {
  const std::string aside = entry.aside.empty() ? std::string(no_file) : entry.aside;
  switch (entry.what) {
    case journal_entry::verb::staged:
      return "NEW " + entry.name;
    case journal_entry::verb::placed:
      return "PUT " + entry.name + " " + entry.temporary + " " + aside + " " +
             mark_words(entry.written) +
             (entry.aside.empty() ? "" : " " + mark_words(entry.earlier));
    case journal_entry::verb::renamed:
      return "REN " + entry.name + " " + aside + " " + mark_words(entry.earlier);
    case journal_entry::verb::removed:
      return "DEL " + entry.name + " " + aside + " " + mark_words(entry.earlier);
    case journal_entry::verb::committed:
      break;
  }
  return "COMMIT";
}

std::string record_text(std::span<const std::string> lines) {
  std::string text = heading_line(lines.size());
  for (const std::string& line : lines) text += line + std::string(line_end);
  return text + std::string(end_word) + checksum_of(text) + std::string(line_end);
}

journal_reading read_records(std::span<const std::optional<std::string>> texts) {
  struct found_record {
    std::string_view file;
    std::string_view text;
    parsed_record parsed;
  };
  journal_reading reading;
  std::vector<found_record> found;
  for (std::size_t i = 0; i < texts.size() && i < std::size(record_names); ++i) {
    if (!texts[i]) continue;
    reading.files.emplace_back(record_names[i]);
    found.push_back({record_names[i], *texts[i], parse(*texts[i])});
  }
  const auto foreign = [&](std::string_view file, std::string why) {
    reading.foreign_file = file;
    reading.foreign_reason = std::move(why);
    return reading;
  };
  for (const found_record& record : found) {
    if (record.parsed.how == parsed_record::state::foreign)
      return foreign(record.file, record.parsed.why);
  }
  // The whole records, the latest last: a run's records differ by one line each.
  std::vector<const found_record*> whole;
  for (const found_record& record : found) {
    if (record.parsed.how == parsed_record::state::whole) whole.push_back(&record);
  }
  std::sort(whole.begin(), whole.end(), [](const auto* one, const auto* other) {
    return one->parsed.lines.size() < other->parsed.lines.size();
  });
  if (whole.size() == 2 && !follows(whole[1]->parsed, whole[0]->parsed)) {
    return foreign(whole[1]->file, "it does not follow " + std::string(whole[0]->file));
  }
  const parsed_record* latest = whole.empty() ? nullptr : &whole.back()->parsed;
  for (const found_record& record : found) {
    if (record.parsed.how == parsed_record::state::cut && !begins_next(record.text, latest)) {
      return foreign(record.file, "it is cut off before its end line");
    }
  }
  if (latest) reading.entries = latest->entries;
  return reading;
}

}  // namespace install
