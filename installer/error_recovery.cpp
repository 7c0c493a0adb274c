#include "installer/error_recovery.h"

#include <algorithm>

#include "installer/file_copying.h"

namespace install {

namespace {

bool created_by_run(const installation_state& state, std::string_view name) {
  return std::find(state.created.begin(), state.created.end(), name) != state.created.end();
}

void delete_if_created(platform& system, const installation_state& state, std::string_view name) {
  if (created_by_run(state, name)) delete_on_destination(system, state.destination, name);
}

}  // namespace

void recover_from_error(platform& system, const installation_state& state) {
  system.print("\n");
  for (const file_record& record : state.files) {
    delete_if_created(system, state, record.destination_name);
    if (record.flags & file_flags::backed_up) {
      restore_on_destination(system, state.destination, record.backup_name,
                             record.destination_name);
    }
  }
  if (!state.no_autoexec) {
    delete_if_created(system, state, "AUTOEXEC.BAT");
    if (state.autoexec == autoexec_backup::renamed) {
      restore_on_destination(system, state.destination, "AUTOEXEC.OLD", "AUTOEXEC.BAT");
    }
  }
  if (!state.application->command_alias.empty()) delete_if_created(system, state, "MOUSE.BAT");
  system.print("Error detected installing " + std::string(state.application->name) + "\n");
  system.print("Resolve problem and repeat installation\n");
}

}  // namespace install
