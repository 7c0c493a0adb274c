#include "installer/installation_flow.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "installer/application_table.h"
#include "installer/batch_files.h"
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
  for (file_record& record : state.files) {
    record.size = file_size(system, record.source_name);
    if (record.destination_name.empty()) record.destination_name = record.source_name;
    if (record.size < 0) return false;
    state.bytes_needed = saturating_add(state.bytes_needed, (record.size / 1024 + 1) * 1024LL);
  }
  if (!state.graphics) return true;
  state.graphics->size = file_size(system, state.graphics->source_name);
  state.graphics->destination_name = state.graphics->source_name;
  if (state.graphics->size < 0) return false;
  state.bytes_needed =
      saturating_add(state.bytes_needed, (state.graphics->size + 1023LL) & ~1023LL);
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

// A rename that fails because an older back-up is in the way is no error: the file there is an
// earlier installation's. But a file that is there with its back-up name free and still cannot
// be renamed would be written over with no back-up left, so that stops the run.
bool back_up_files(platform& system, installation_state& state) {
  for (file_record& record : state.files) {
    if (!(record.flags & file_flags::backup)) continue;
    if (rename_on_destination(system, state.destination, record.destination_name,
                              record.backup_name)) {
      record.flags |= file_flags::backed_up;
    } else if (exists_on_destination(system, state.destination, record.destination_name) &&
               !exists_on_destination(system, state.destination, record.backup_name)) {
      system.print("\nUnable to rename " + state.destination +
                   std::string(record.destination_name) + " to " + std::string(record.backup_name) +
                   "\n");
      return false;
    }
  }
  return true;
}

// False when the write failed; remembers a file that it created either way.
bool note_write(installation_state& state, std::string_view name, write_outcome outcome) {
  if (outcome.created) state.created.emplace_back(name);
  return outcome.complete;
}

enum class step_result { done, recover, stop };

// A menu program that vanished after its copy leaves everything as it is; one too short to hold
// the words is a bad release disk, like any other bad release file.
step_result failed_menu_word(const menu_word& word) {
  return word.opened ? step_result::recover : step_result::stop;
}

// The two memory words of the menu program just copied, read from the release disk.
step_result read_menu_words(platform& system, installation_state& state, std::string_view source) {
  const menu_word bytes = read_menu_word(system, source, menu_bytes_offset);
  if (!bytes.value) return failed_menu_word(bytes);
  const menu_word cells = read_menu_word(system, source, menu_cells_offset);
  if (!cells.value) return failed_menu_word(cells);
  state.application->menu_bytes = *bytes.value;
  state.application->menu_cells = *cells.value;
  return step_result::done;
}

step_result copy_files(platform& system, installation_state& state) {
  for (const file_record& record : state.files) {
    const write_outcome copied = copy_file(system, state.destination, record.source_name,
                                           record.destination_name, record.size);
    if (!note_write(state, record.destination_name, copied)) return step_result::recover;
    if (record.flags != file_flags::menu_program) continue;
    const step_result words = read_menu_words(system, state, record.source_name);
    if (words != step_result::done) return words;
  }
  if (!state.graphics) return step_result::done;
  const graphics_driver_record& driver = *state.graphics;
  const write_outcome copied = copy_file(system, state.destination, driver.source_name,
                                         driver.destination_name, driver.size);
  // The recovery leaves a graphics driver alone, so it is not noted.
  return copied.complete ? step_result::done : step_result::recover;
}

bool write_batch_files(platform& system, installation_state& state) {
  if (!state.no_autoexec && !note_write(state, "AUTOEXEC.BAT", write_autoexec(system, state))) {
    return false;
  }
  return state.application->command_alias.empty() ||
         note_write(state, "MOUSE.BAT", write_mouse_bat(system, state));
}

// Steps that change the destination disk, in their order.
int change_destination(platform& system, installation_state& state) {
  if (!state.no_autoexec && !prepare_autoexec(system, state)) return exit_code::failure;
  step_result result =
      back_up_files(system, state) ? copy_files(system, state) : step_result::recover;
  if (result == step_result::done && !write_batch_files(system, state)) {
    result = step_result::recover;
  }
  if (result == step_result::stop) return exit_code::failure;
  if (result == step_result::recover) {
    recover_from_error(system, state);
    return exit_code::failure;
  }
  system.print("Installation of " + std::string(state.application->name) + " complete\n");
  return exit_code::success;
}

}  // namespace

int run_installation(platform& system, serial_ports& ports, std::span<const std::string> words) {
  installation_state state;
  if (!ask_questions(system, ports, state, words)) return exit_code::failure;
  if (!confirm_installation(system, state)) return exit_code::success;
  if (!size_release_files(system, state)) {
    system.print("PC Corvane disk not in default drive\n");
    return exit_code::failure;
  }
  if (!check_free_space(system, state)) return exit_code::failure;
  return change_destination(system, state);
}

}  // namespace install
