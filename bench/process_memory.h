#pragma once

// The resident memory of this process, as the kernel records it.

#include <cstdint>

namespace kvr::bench {

// Resident bytes now.
std::uint64_t resident_bytes();
// The highest resident size since the process started.
std::uint64_t peak_resident_bytes();

}  // namespace kvr::bench
