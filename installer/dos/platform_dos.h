#pragma once

#include "installer/dos/console_dos.h"
#include "installer/dos/dos_disks_dos.h"
#include "installer/dos/dos_memory_dos.h"
#include "installer/dos/interrupts_dos.h"
#include "installer/platform.h"

namespace install {

// DOS and the PC as INSTALL.EXE finds them.
class dos_platform final : public platform,
                           public dos_console,
                           public dos_drives,
                           public dos_control_break,
                           public dos_heap_memory {};

}  // namespace install
