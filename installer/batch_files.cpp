#include "installer/batch_files.h"

#include <algorithm>

#include "installer/command_line.h"
#include "installer/file_copying.h"
#include "installer/port_table.h"

namespace install {

namespace {

constexpr char end_of_file = '\x1A';

char port_letter(const installation_state& state) { return port_table.at(state.port - 1).letter; }

// The driver that AUTOEXEC.BAT starts itself when there is no MOUSE.BAT: its name without the
// extension.
std::string driver_command(const installation_state& state) {
  const auto driver = std::find_if(
      state.files.begin(), state.files.end(),
      [](const file_to_copy& file) { return (file.record.flags & file_flags::driver) != 0; });
  if (driver == state.files.end()) return {};
  const std::string_view name = driver->record.source_name;
  return std::string(name.substr(0, name.find('.')));
}

std::string graphics_switches(const installation_state& state) {
  if (!state.graphics) return {};
  const std::string line = " " + std::string(state.graphics->source_name);
  return state.graphics->kind == graphics_kind::hercules ? line + state.framework_switch : line;
}

// Says which batch file failed, as a failed copy does; gives false.
bool unable_to_create(platform& system, const installation_state& state, std::string_view name) {
  system.print("\nUnable to create " + std::string(name) + " on drive " + state.destination + "\n");
  return false;
}

bool write_batch_file(destination_changes& changes, const installation_state& state,
                      std::string_view name, const std::string& contents) {
  platform& system = changes.system();
  system.print_console("Creating " + std::string(name) + " on drive " + state.destination + " ");
  auto file = changes.stage();
  if (!file) return unable_to_create(system, state, name);
  system.print_console(". ");
  const auto stored = file->file.write(contents);
  system.print_console(". ");
  if (stored != contents.size()) {
    changes.discard(std::move(*file));
    return unable_to_create(system, state, name);
  }
  // Written through a buffer on DOS, a failed write shows when closing.
  if (!changes.place(std::move(*file), name)) return unable_to_create(system, state, name);
  system.print(" Completed\n");
  return true;
}

// Gives false: the run stops before the user's AUTOEXEC.BAT could be written over unsaved.
bool unable_to_rename_autoexec(platform& system, const installation_state& state) {
  unable_to_rename(system, state.destination + "AUTOEXEC.BAT", "AUTOEXEC.OLD");
  return false;
}

// Both AUTOEXEC.BAT and AUTOEXEC.OLD are there: the user picks one to delete, or aborts.
bool resolve_autoexec_clash(destination_changes& changes, installation_state& state) {
  platform& system = changes.system();
  system.print(
      "\nBoth AUTOEXEC.BAT and AUTOEXEC.OLD exist on the destination disk.\n"
      "Do you want to:\n"
      "   1 - delete the AUTOEXEC.BAT file,\n"
      "   2 - delete the AUTOEXEC.OLD file, or\n"
      "   3 - abort the installation (default)\n");
  system.print_console("Enter a 1, 2, or 3: ");
  const std::string answer = normalize_answer(system, state, system.read_answer());
  const char choice = answer.empty() ? '\0' : answer[0];
  if (choice == '1') {
    changes.remove("AUTOEXEC.BAT");
    return true;
  }
  if (choice != '2') return false;
  changes.remove("AUTOEXEC.OLD");
  // Without its back-up the user's AUTOEXEC.BAT would be written over: stop instead.
  if (!changes.rename("AUTOEXEC.BAT", "AUTOEXEC.OLD")) {
    return unable_to_rename_autoexec(system, state);
  }
  state.autoexec = autoexec_backup::renamed;
  return true;
}

}  // namespace

bool prepare_autoexec(destination_changes& changes, installation_state& state) {
  platform& system = changes.system();
  auto existing = system.open_file(state.destination + "AUTOEXEC.BAT");
  // A file that fails to open may still be there, and must not be written over unsaved.
  if (!existing && !changes.exists("AUTOEXEC.BAT")) {
    state.autoexec = autoexec_backup::none_existed;
  } else {
    state.autoexec = changes.rename("AUTOEXEC.BAT", "AUTOEXEC.OLD") ? autoexec_backup::renamed
                                                                    : autoexec_backup::none;
    existing.reset();
  }
  if (state.autoexec != autoexec_backup::none) return true;
  // Only an AUTOEXEC.OLD in the way is a question for the user; any other failed rename stops.
  if (!changes.exists("AUTOEXEC.OLD")) {
    return unable_to_rename_autoexec(system, state);
  }
  return resolve_autoexec_clash(changes, state);
}

std::string autoexec_contents(const installation_state& state) {
  std::string contents = "DATE\r\nTIME\r\n";
  if (!state.application->command_alias.empty()) {
    contents += "MOUSE " + std::string(state.application->command_alias);
  } else {
    contents += driver_command(state) + " /" + port_letter(state);
  }
  return contents + end_of_file;
}

std::string mouse_bat_contents(const installation_state& state) {
  const std::uint32_t figure = menu_memory_figure(state.menu, state.graphics);
  return "TALVORIN /" + std::string(1, port_letter(state)) + " /m:" + std::to_string(figure) +
         graphics_switches(state) + "\r\nM_%1\r\n%1 %2" + end_of_file;
}

bool write_autoexec(destination_changes& changes, const installation_state& state) {
  return write_batch_file(changes, state, "AUTOEXEC.BAT", autoexec_contents(state));
}

bool write_mouse_bat(destination_changes& changes, const installation_state& state) {
  return write_batch_file(changes, state, "MOUSE.BAT", mouse_bat_contents(state));
}

}  // namespace install
