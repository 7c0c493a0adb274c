#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "installer/posix/serial_ports_posix.h"

namespace install {

// What the host command line holds before the words that the installer reads as on DOS.
struct host_options {
  bool help = false;
  bool version = false;
  std::map<char, std::filesystem::path> drives;  // upper-case letter -> existing folder
  std::map<char, std::filesystem::path> images;  // upper-case letter -> FAT disk image file
  std::filesystem::path new_disk;                // not empty: make this empty floppy image
  std::uint32_t new_disk_kilobytes = 1440;
  serial_devices ports = default_serial_devices;
  std::vector<std::string> port_options;  // each "NAME=DEVICE" given, its device not "none"
  std::vector<std::string> words;
  std::string error;  // not empty: the command line cannot be used, and this says why
  // The error breaks GNU's rules for options (one unknown, one without its value, a value
  // given to one that takes none): exit status 2.
  bool usage_error = false;
};

// Host options start with "--" and come first; "--" alone ends them.
host_options parse_host_options(std::span<const std::string> arguments);

// Opens and closes again every device that a --port option names, so that a device that does
// not exist or cannot be opened stops the program before it asks anything; gives the reason, or
// nothing when all of them open.
std::string unopenable_port(const host_options& options);

std::string usage_text();

}  // namespace install
