#include "installer/installation_flow.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "installer/application_table.h"
#include "installer/backup_names.h"
#include "installer/batch_files.h"
#include "installer/destination_changes.h"
#include "installer/destination_checks.h"
#include "installer/dialogue.h"
#include "installer/error_recovery.h"
#include "installer/file_copying.h"
#include "installer/installation_state.h"

namespace install {

namespace {

// Every application needs this much beyond its files.
constexpr std::int32_t base_bytes_needed = 2048;

std::int32_t saturating_add(std::int32_t total, std::int64_t more) {
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(total + more, std::numeric_limits<std::int32_t>::max()));
}

// Application files get a whole kilobyte above their size in whole kilobytes, even when the size
// is a multiple of 1024; the graphics driver is only rounded up.
bool size_release_files(platform& system, installation_state& state) {
  state.bytes_needed = base_bytes_needed;
  for (file_to_copy& file : state.files) {
    file.size = file_size(system, file.record.source_name);
    if (file.size < 0) return false;
    state.bytes_needed = saturating_add(state.bytes_needed, (file.size / 1024 + 1) * 1024LL);
  }
  if (!state.graphics) return true;
  state.graphics_size = file_size(system, state.graphics->source_name);
  if (state.graphics_size < 0) return false;
  state.bytes_needed = saturating_add(state.bytes_needed, (state.graphics_size + 1023LL) & ~1023LL);
  return true;
}

bool check_free_space(platform& system, installation_state& state) {
  state.bytes_free = free_space(system, state.destination[0] - 'A' + 1);
  if (state.bytes_free < 0) {
    system.print("Invalid destination drive name " + state.destination + "\n");
    return false;
  }
  if (state.bytes_needed <= state.bytes_free) return true;
  system.print("Insufficient space on destination disk\n");
  system.print("Need " + std::to_string(state.bytes_needed) + " Bytes for installation\n");
  system.print("Rerun installation when enough space is available\n");
  return false;
}

// A name for the back-up of a file whose own back-up name is taken by an earlier back-up, which
// stays as it is.
std::string free_backup_name(destination_changes& changes, std::string_view name) {
  for (int number = 1; number <= last_backup_number; ++number) {
    std::string candidate = numbered_backup_name(name, number);
    if (!changes.exists(candidate)) return candidate;
  }
  return {};
}

// A user's file is never written over: it is renamed to its back-up name, or, when an earlier
// back-up holds that name, to a free name beside it, and the user is told.
bool back_up_file(destination_changes& changes, const file_record& record) {
  std::string backup(record.backup_name);
  if (changes.exists(backup)) {
    const std::string earlier = changes.prefix() + backup;
    backup = free_backup_name(changes, record.backup_name);
    changes.system().print(earlier + " is an earlier back-up and stays as it is\n");
  }
  if (!backup.empty() && changes.rename(record.source_name, backup)) return true;
  unable_to_rename(changes.system(), changes.prefix() + std::string(record.source_name),
                   backup.empty() ? record.backup_name : backup);
  return false;
}

bool back_up_files(destination_changes& changes, installation_state& state) {
  for (const auto& [record, size] : state.files) {
    if (!(record.flags & file_flags::backup) || !changes.exists(record.source_name)) continue;
    if (!back_up_file(changes, record)) return false;
  }
  return true;
}

// The two memory words of the menu program just copied, read from the release disk.
bool read_menu_words(platform& system, installation_state& state, std::string_view source) {
  const menu_word bytes = read_menu_word(system, source, menu_bytes_offset);
  if (!bytes.value) return false;
  const menu_word cells = read_menu_word(system, source, menu_cells_offset);
  if (!cells.value) return false;
  state.menu = {*bytes.value, *cells.value};
  return true;
}

// An interrupt held since the changes began ends the run here, between two steps.
bool went_on(platform& system) {
  if (!system.interrupted()) return true;
  system.print("\nInterrupted\n");
  return false;
}

bool copy_files(destination_changes& changes, installation_state& state) {
  platform& system = changes.system();
  for (const auto& [record, size] : state.files) {
    if (!went_on(system) || !copy_file(changes, record.source_name, record.source_name, size)) {
      return false;
    }
    if (record.flags == file_flags::menu_program &&
        !read_menu_words(system, state, record.source_name)) {
      return false;
    }
  }
  if (!state.graphics) return true;
  const std::string_view driver = state.graphics->source_name;
  return went_on(system) && copy_file(changes, driver, driver, state.graphics_size);
}

bool write_batch_files(destination_changes& changes, installation_state& state) {
  platform& system = changes.system();
  if (!state.no_autoexec && !(went_on(system) && write_autoexec(changes, state))) return false;
  return state.application->command_alias.empty() ||
         (went_on(system) && write_mouse_bat(changes, state));
}

// From here on the run keeps its changes: an interrupt held meanwhile no longer stops it. A disk
// that keeps the changes apart until now (a host's disk image) takes them only now.
int commit_changes(platform& system, destination_changes& changes,
                   const installation_state& state) {
  if (!changes.keep()) {
    recover_from_error(system, changes, state);
    return exit_code::failure;
  }
  if (const std::string problem = system.commit_changes(); !problem.empty()) {
    system.print("\n" + problem + "\n");
    system.print("Error detected installing " + std::string(state.application->name) + "\n");
    system.print("Resolve problem and repeat installation\n");
    return exit_code::failure;
  }
  system.print("Installation of " + std::string(state.application->name) + " complete\n");
  return exit_code::success;
}

// Steps that change the destination disk, in their order; every change is undone when one fails
// or an interrupt comes.
int change_destination(platform& system, installation_state& state) {
  destination_changes changes(system, state.destination);
  if (!state.no_autoexec && !prepare_autoexec(changes, state)) {
    changes.undo();
    return exit_code::failure;
  }
  if (!back_up_files(changes, state) || !copy_files(changes, state) ||
      !write_batch_files(changes, state) || !went_on(system)) {
    recover_from_error(system, changes, state);
    return exit_code::failure;
  }
  return commit_changes(system, changes, state);
}

}  // namespace

int run_installation(platform& system, serial_ports& ports, std::span<const std::string> words) {
  installation_state state;
  if (!ask_application_and_destination(system, state, words)) return exit_code::failure;
  // Refused as soon as it is known, so that no question is asked in vain.
  if (!destination_is_off_the_release_disk(system, state)) return exit_code::failure;
  // A record there that this program did not write is never acted on.
  if (!system.records_are_ours(state.destination)) return exit_code::failure;
  ask_the_rest(system, ports, state);
  if (!confirm_installation(system, state)) return exit_code::success;
  if (!size_release_files(system, state)) {
    system.print("PC Corvane disk not in default drive\n");
    return exit_code::failure;
  }
  if (!destination_names_are_unambiguous(system, state)) return exit_code::failure;
  system.recover_interrupted_run(state.destination);
  if (!check_free_space(system, state)) return exit_code::failure;
  return change_destination(system, state);
}

}  // namespace install
