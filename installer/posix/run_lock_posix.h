#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "host/owned_fd.h"

namespace install {

using kvr::owned_fd;

// How a run holds a disk: a destination alone, a release disk that others may read too.
enum class lock_kind { shared, exclusive };

// Takes the lock (flock) that keeps other runs of the installer off the file or folder open on
// fd for as long as it stays open. A run that holds it is given a moment to end; false when it
// has not ended by then.
bool lock_for_run(int fd, lock_kind kind);

// "B.IMG is in use by another installation: nothing was changed; try again once it has ended."
std::string in_use_message(const std::filesystem::path& what);

}  // namespace install
