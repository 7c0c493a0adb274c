// Reads arbitrary bytes as the records of changes that a destination holds and lets the next run
// recover from them, turning every broken promise into an abort that libFuzzer keeps as a
// finding: a refused record changes nothing at all; otherwise recovery touches nothing but the
// installer's own names in the destination's own folder (its temporaries, its records, the files
// an installation puts in place and their back-ups), never another drive or a subfolder, and
// deletes no content that the record does not give the mark of.
//
// The input: a first byte of choices, then lines. Bit 0 of the choices frames the lines as a
// whole record with its heading and checksum (else the bytes are the record as they are), bit 1
// writes the record without its last line as INST0000.JN1 beside it (the run's record before),
// bit 2 puts the record in INST0000.JN2 rather than INST0000.JN1. In a line, "$0" to "$9" stand
// for the mark ("SIZE CHECKSUM") of the destination's files in their order, so that a record can
// name what a file holds, as a record copied from elsewhere could.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "installer/destination_journal.h"
#include "installer/installed_names.h"
#include "tests/support/platform_simulated.h"

namespace {

using files = std::map<std::string, std::string>;

[[noreturn]] void broken(std::string_view promise, std::string_view detail) {
  std::cerr << "Broken promise: " << promise << "\n" << detail << "\n";
  std::abort();
}

// The destination before recovery: the user's files, an earlier installation with its back-ups,
// what a killed run could have left, and a subfolder.
const std::vector<std::pair<std::string, std::string>> destination{
    {"USER.TXT", "mine"},
    {"AUTOEXEC.BAT", "PATH C:\\DOS\r\n"},
    {"AUTOEXEC.OLD", "an older one"},
    {"MOUSE.BAT", "TALVORIN /1\r\n"},
    {"OLDPE.PRO", "my profile"},
    {"M_LOTUS.COM", "a menu program"},
    {"INST0001.NEW", "a new driver"},
    {"INST0002.OLD", "the user's MOUSE.BAT"},
    {"SUB\\DEEP.TXT", "deep"},
    {"NOTES.TXT", "mine"},
};
const files bystander{{"AUTOEXEC.BAT", "C's own"}, {"INST0001.NEW", "C's"}};

std::string mark_words(std::string_view bytes) {
  install::content_mark mark;
  mark.add(bytes);
  return std::to_string(mark.size) + " " + install::hex_of(mark.checksum);
}

// A name the installer gives in a destination's own folder.
bool installers_own(const std::string& name) {
  constexpr std::string_view backed_up[] = {"AUTOEXEC.BAT", "PE.PRO", "PE.HLP", "PLAIN.COM"};
  return install::is_temporary_name(name, "NEW") || install::is_temporary_name(name, "OLD") ||
         name == install::record_names[0] || name == install::record_names[1] ||
         install::is_installed_name(name) ||
         std::any_of(std::begin(backed_up), std::end(backed_up),
                     [&](std::string_view of) { return install::is_backup_of(of, name); });
}

std::string with_marks(std::string line, std::set<std::size_t>& marked) {
  for (std::size_t at; (at = line.find('$')) != std::string::npos && at + 1 < line.size();) {
    const char digit = line[at + 1];
    if (digit < '0' || digit > '9') {
      line[at] = '?';
      continue;
    }
    const auto index = static_cast<std::size_t>(digit - '0');
    marked.insert(index);
    line.replace(at, 2, mark_words(destination[index].second));
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 4096) return 0;
  const unsigned choices = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::set<std::size_t> marked;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(with_marks(std::string(text.substr(at, end - at)), marked));
    at = end + 1;
    if (end == text.size()) break;
  }
  const bool framed = choices & 1;
  std::string record;
  if (framed) {
    record = install::record_text(lines);
  } else {
    for (const std::string& line : lines) record += line + "\n";
  }

  install::simulated_platform system;
  files before;
  for (const auto& [name, contents] : destination) before[name] = contents;
  const std::string_view file = install::record_names[(choices & 4) ? 1 : 0];
  before[std::string(file)] = record;
  if ((choices & 2) && framed && !lines.empty()) {
    before[std::string(install::record_names[(choices & 4) ? 0 : 1])] =
        install::record_text(std::vector<std::string>(lines.begin(), lines.end() - 1));
  }
  system.drive('B').files = before;
  system.drive('C').files = bystander;

  const bool ours = install::records_are_ours(system, "B:");
  install::recover_interrupted_run(system, "B:");
  const files& after = system.drive('B').files;
  const std::string said = system.messages();

  if (system.drive('C').files != bystander) broken("another drive is never touched", said);
  if (!ours && after != before) broken("a refused record changes nothing", said);
  for (const auto& [name, contents] : before) {
    if (installers_own(name)) continue;
    const auto found = after.find(name);
    if (found == after.end() || found->second != contents) {
      broken("a file of another name is never touched", name + "\n" + said);
    }
  }
  for (const auto& [name, contents] : after) {
    if (!before.contains(name) && !installers_own(name)) {
      broken("no name but the installer's own is made", name + "\n" + said);
    }
  }
  // A content is only deleted when the record gives its mark, or it was in a temporary that a
  // run never finished (which only the installer names so).
  for (std::size_t i = 0; i < destination.size(); ++i) {
    const std::string& name = destination[i].first;
    const std::string& contents = destination[i].second;
    if (marked.contains(i) || install::is_temporary_name(name, "NEW")) continue;
    const bool kept = std::any_of(after.begin(), after.end(),
                                  [&](const auto& entry) { return entry.second == contents; });
    if (!kept) broken("no content is deleted without its mark in the record", name + "\n" + said);
  }
  return 0;
}
