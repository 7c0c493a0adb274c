#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "installer/application_table.h"

namespace install {

// What prepare_autoexec found and did: renamed, the disk's AUTOEXEC.BAT is now AUTOEXEC.OLD and
// the recovery brings it back; none_existed, the disk had no AUTOEXEC.BAT, so an AUTOEXEC.OLD
// there is an older back-up that stays one; none, the user kept AUTOEXEC.OLD at the clash
// question.
enum class autoexec_backup { none, renamed, none_existed };

// A file of the application's set, with its size on the release disk as this run found it.
struct file_to_copy {
  file_record record;
  std::int32_t size = 0;
};

// One run of the installer. Every text is a value owned here, so it lives as long as the run.
struct installation_state {
  std::optional<application_entry> application;
  std::vector<file_to_copy> files;  // the application's file set, sized as the run goes
  std::string destination;          // the drive prefix such as "B:"; empty until chosen
  int port = 0;                     // row of port_table counted from 1; 0 while none is chosen
  int port_count = 0;               // ports named so far, by options and answers
  bool no_autoexec = false;
  bool words_given = false;  // a command-line word, or an option anywhere
  std::optional<graphics_driver_record> graphics;
  std::int32_t graphics_size = 0;
  menu_figures menu;             // read from the menu program once it is copied
  std::string framework_switch;  // empty, or " /v:0" for the Framework entries
  std::int32_t bytes_needed = 0;
  std::int32_t bytes_free = 0;
  autoexec_backup autoexec = autoexec_backup::none;
};

}  // namespace install
