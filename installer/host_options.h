#pragma once

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "installer/serial_ports_posix.h"

namespace install {

// What the host command line holds before the words that the installer reads as on DOS.
struct host_options {
  bool help = false;
  bool version = false;
  std::map<char, std::filesystem::path> drives;  // upper-case letter -> existing folder
  serial_devices ports = default_serial_devices;
  std::vector<std::string> words;
  std::string error;  // not empty: the command line cannot be used, and this says why
};

// Host options start with "--" and come first; "--" alone ends them.
host_options parse_host_options(std::span<const std::string> arguments);

std::string_view usage_text();

}  // namespace install
