/*
 * Tests a destination in two independent ways, reading what they need from the installation state.
 * One test compares the destination and the folders above it with the release disk's folder; the
 * other collects the file names of the run and looks each one up for a second match. Both print
 * their own message, so the returned bool carries only the verdict.
 */
#include "installer/destination_checks.h"

#include <string>
#include <vector>

namespace install {

namespace {

// The release disk is never changed: neither its folder nor any folder inside it is a destination.
// The destination ("B:SUB\X\") is looked at, then each folder that holds it, up to its drive.
bool is_release_folder(platform& system, const installation_state& state) {
  const std::string& destination = state.destination;
  // end is the length of the leading part under test, and 2 is the drive with its colon.
  // "B:SUB\X\" is compared as "B:SUB\X\", then "B:SUB\", then "B:"; the lengths between them end
  // inside a name and are skipped.
  for (std::size_t end = destination.size(); end >= 2; --end) {
    const bool folder = end == destination.size() || end == 2 || destination[end - 1] == '\\';
    if (!folder || !system.same_folder(destination.substr(0, end), "A:")) continue;
    system.print("Drive " + destination +
                 (end == destination.size() ? " is the release disk itself"
                                            : " is a folder on the release disk") +
                 ": install onto another disk\n");
    return true;
  }
  return false;
}

bool is_ambiguous(platform& system, const std::string& name) {
  const std::vector<std::string> entries = system.entries_named(name);
  if (entries.size() < 2) return false;
  std::string listed;
  for (const std::string& entry : entries) listed += (listed.empty() ? "" : ", ") + entry;
  system.print("More than one file is named " + name + ": " + listed + "\n");
  system.print("Rename or remove all but one of them and repeat installation\n");
  return true;
}

// Every name the run may open, create, rename or delete.
std::vector<std::string> names_used(const installation_state& state) {
  std::vector<std::string> names{state.destination + "AUTOEXEC.BAT",
                                 state.destination + "AUTOEXEC.OLD",
                                 state.destination + "MOUSE.BAT"};
  for (const auto& [record, size] : state.files) {
    // A file is read under its bare name and written under the destination prefix, so both names
    // must be unambiguous.
    names.push_back(std::string(record.source_name));
    names.push_back(state.destination + std::string(record.source_name));
    // Without this test a record with no backup name would add the bare destination prefix as if
    // it were a file.
    if (!record.backup_name.empty()) {
      names.push_back(state.destination + std::string(record.backup_name));
    }
  }
  if (state.graphics) {
    names.push_back(std::string(state.graphics->source_name));
    names.push_back(state.destination + std::string(state.graphics->source_name));
  }
  return names;
}

}  // namespace

bool destination_is_off_the_release_disk(platform& system, const installation_state& state) {
  return !is_release_folder(system, state);
}

bool destination_names_are_unambiguous(platform& system, const installation_state& state) {
  for (const std::string& name : names_used(state)) {
    if (is_ambiguous(system, name)) return false;
  }
  return true;
}

}  // namespace install
