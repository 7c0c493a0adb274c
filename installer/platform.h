#pragma once

#include "installer/change_records.h"
#include "installer/console.h"
#include "installer/dos_disks.h"
#include "installer/dos_memory.h"
#include "installer/interrupts.h"

namespace install {

// Everything one run of the installer asks of DOS and the machine. Each need is an interface of
// its own, so that a part of the installer takes only the one it uses; a platform is all of them
// at once, and an implementation of one need is shared by every platform that offers it.
class platform : public virtual console,
                 public virtual dos_disks,
                 public virtual interrupts,
                 public virtual dos_memory,
                 public virtual change_records {};

}  // namespace install
