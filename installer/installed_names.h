#pragma once

#include <string_view>

namespace install {

// The names that an installation gives files in its destination folder, so that the record of a
// run can be told to name nothing else. Every name is a bare upper-case file name: no drive, no
// folder.

// The name of a temporary file the installer makes: INST, four digits (not 0000, which its
// records have) and the extension ("NEW" or "OLD").
bool is_temporary_name(std::string_view name, std::string_view extension);

// A file that some installation puts on a destination or moves aside there: a file of any
// application's set, a graphics driver, AUTOEXEC.BAT and its back-up AUTOEXEC.OLD, MOUSE.BAT.
bool is_installed_name(std::string_view name);

// Whether `backup` is a name under which an installation backs up the file `name`: its back-up
// name, or that name numbered (OLDPE1.PRO) when an earlier back-up holds it.
bool is_backup_of(std::string_view name, std::string_view backup);

}  // namespace install
