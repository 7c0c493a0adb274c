/*
 * Decides whether a file name, or a pair of a name and its back-up, is one that an installation
 * could have produced. The answers come from the application table, the graphics driver records
 * and the fixed batch file names, so a new table entry is recognised without a change here.
 * Comparisons are exact, so a lower-case name does not match.
 */
#include "installer/installed_names.h"

#include <algorithm>

#include "installer/application_table.h"
#include "installer/backup_names.h"

namespace install {

namespace {

constexpr std::string_view batch_files[] = {"AUTOEXEC.BAT", "MOUSE.BAT"};
constexpr std::string_view autoexec = "AUTOEXEC.BAT";
constexpr std::string_view autoexec_backup = "AUTOEXEC.OLD";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The back-up name that an application's set gives the file, or empty.
std::string_view backup_name_of(std::string_view name) {
  // AUTOEXEC.BAT is answered before the table is searched; for other names the first record with
  // the back-up flag decides.
  if (name == autoexec) return autoexec_backup;
  for (const application_entry& entry : application_table) {
    for (const file_record& record : entry.file_set) {
      if (record.source_name == name && (record.flags & file_flags::backup)) {
        return record.backup_name;
      }
    }
  }
  return {};
}

}  // namespace

bool is_temporary_name(std::string_view name, std::string_view extension) {
  // Both cuts stay within the name even when it is shorter than four characters, where substr
  // would otherwise throw. "INST0012.NEW" gives "0012".
  const std::string_view digits = name.substr(0, 8).substr(std::min<std::size_t>(4, name.size()));
  // The length is tested first, so the later index 8 is in range: with "NEW" the name must have 9
  // + 3 = 12 characters.
  return name.size() == 9 + extension.size() && name.starts_with("INST") &&
         std::all_of(digits.begin(), digits.end(), is_digit) && digits != "0000" &&
         name[8] == '.' && name.substr(9) == extension;
}

bool is_installed_name(std::string_view name) {
  if (name == autoexec_backup || name == ibm_graphics.source_name ||
      name == hercules_graphics.source_name ||
      std::find(std::begin(batch_files), std::end(batch_files), name) != std::end(batch_files)) {
    return true;
  }
  return std::any_of(application_table.begin(), application_table.end(), [&](const auto& entry) {
    return std::any_of(entry.file_set.begin(), entry.file_set.end(),
                       [&](const file_record& record) { return record.source_name == name; });
  });
}

bool is_backup_of(std::string_view name, std::string_view backup) {
  const std::string_view own = backup_name_of(name);
  // A file that is not backed up has no valid back-up name, so even an empty backup is refused.
  if (own.empty()) return false;
  // AUTOEXEC.BAT goes to AUTOEXEC.OLD or nowhere: the user decides what an AUTOEXEC.OLD in the
  // way becomes.
  if (backup == own || name == autoexec) return backup == own;
  // Numbers run from 1 up to and including last_backup_number, the same range from which the
  // installation picks a free name.
  for (int number = 1; number <= last_backup_number; ++number) {
    if (backup == numbered_backup_name(own, number)) return true;
  }
  return false;
}

}  // namespace install
