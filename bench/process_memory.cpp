#include "bench/process_memory.h"

#include <fstream>
#include <string>
#include <string_view>

namespace kvr::bench {

namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes; 0 when missing.
std::uint64_t status_field(std::string_view name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':') {
      return std::stoull(line.substr(name.size() + 1)) * 1024;
    }
  }
  return 0;
}

}  // namespace

std::uint64_t resident_bytes() { return status_field("VmRSS"); }
std::uint64_t peak_resident_bytes() { return status_field("VmHWM"); }

}  // namespace kvr::bench
