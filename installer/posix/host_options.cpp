#include "installer/posix/host_options.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "installer/dos_names.h"
#include "installer/port_table.h"
#include "installer/posix/empty_disk_image.h"
#include "installer/posix/fat_image.h"

namespace install {

namespace {

namespace fs = std::filesystem;

// Maps "X=FOLDER" or "X=IMAGE"; gives the reason when it cannot.
std::string add_drive(host_options& options, std::string_view mapping) {
  const std::string text(mapping);
  if (mapping.size() < 3 || mapping[1] != '=' ||
      !std::isalpha(static_cast<unsigned char>(mapping[0]))) {
    return "--drive needs a letter and a folder, as in --drive B=FOLDER, not '" + text + "'";
  }
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(mapping[0])));
  if (options.drives.count(letter) || options.images.count(letter)) {
    return "drive " + std::string(1, letter) + ": is mapped twice";
  }
  const fs::path folder(mapping.substr(2));
  std::error_code error;
  if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
    std::string problem;
    if (!read_boot_sector(folder, problem)) return "--drive " + text + ": " + problem;
    options.images[letter] = fs::absolute(folder, error);
    return {};
  }
  if (letter == 'A') {
    return "drive A: is the default drive, the current folder; only a disk image can be mapped "
           "to it";
  }
  if (!fs::is_directory(folder, error)) return "--drive " + text + ": no such folder";
  options.drives[letter] = fs::absolute(folder, error);
  return {};
}

// "COM1, COM2 or COMD"
std::string port_names() {
  std::string names;
  for (std::size_t row = 0; row < port_table.size(); ++row) {
    if (row > 0) names += row + 1 == port_table.size() ? " or " : ", ";
    names += port_table[row].name;
  }
  return names;
}

// Maps "NAME=DEVICE" ("none" for no device); gives the reason when it cannot.
std::string add_port(host_options& options, std::vector<bool>& mapped, std::string_view mapping) {
  const std::size_t equals = mapping.find('=');
  const std::string name = upper_case(mapping.substr(0, equals));
  std::size_t row = 0;
  while (row < port_table.size() && port_table[row].name != name) ++row;
  if (equals == std::string_view::npos || equals + 1 == mapping.size() ||
      row == port_table.size()) {
    return "--port needs " + port_names() + " and a device, as in --port COM2=/dev/ttyUSB0, not '" +
           std::string(mapping) + "'";
  }
  if (mapped[row]) return "port " + name + " is mapped twice";
  mapped[row] = true;
  const std::string_view device = mapping.substr(equals + 1);
  options.ports[row] = device == "none" ? "" : std::string(device);
  if (device != "none") options.port_options.emplace_back(mapping);
  return {};
}

std::string usage_error(host_options& options, std::string message) {
  options.usage_error = true;
  return message;
}

// Takes one host option at arguments[i], moving i past any value it uses.
std::string take_option(host_options& options, std::vector<bool>& mapped_ports,
                        std::span<const std::string> arguments, std::size_t& i) {
  const std::string& argument = arguments[i];
  if (argument == "--help") {
    options.help = true;
  } else if (argument == "--version") {
    options.version = true;
  } else if (argument == "--drive") {
    if (i + 1 == arguments.size()) {
      return usage_error(options, "option '--drive' requires an argument, such as B=FOLDER");
    }
    return add_drive(options, arguments[++i]);
  } else if (argument.starts_with("--drive=")) {
    return add_drive(options, std::string_view(argument).substr(8));
  } else if (argument == "--new-disk") {
    if (i + 1 == arguments.size()) {
      return usage_error(options, "option '--new-disk' requires an argument, such as B.IMG");
    }
    options.new_disk = arguments[++i];
    const std::string& size = i + 1 < arguments.size() ? arguments[i + 1] : std::string();
    if (!size.empty() && std::all_of(size.begin(), size.end(), ::isdigit)) {
      const unsigned long kilobytes = size.size() <= 5 ? std::stoul(size) : 0;
      if (std::find(std::begin(standard_floppy_sizes), std::end(standard_floppy_sizes),
                    kilobytes) == std::end(standard_floppy_sizes)) {
        return "--new-disk: " + size + " KB is not a standard floppy size";
      }
      options.new_disk_kilobytes = static_cast<std::uint32_t>(kilobytes);
      ++i;
    }
  } else if (argument == "--port") {
    if (i + 1 == arguments.size()) {
      return usage_error(options, "option '--port' requires an argument, such as COM2=/dev/ttyS1");
    }
    return add_port(options, mapped_ports, arguments[++i]);
  } else if (argument.starts_with("--port=")) {
    return add_port(options, mapped_ports, std::string_view(argument).substr(7));
  } else if (argument.starts_with("--help=") || argument.starts_with("--version=")) {
    return usage_error(options, "option '" + argument.substr(0, argument.find('=')) +
                                    "' doesn't allow an argument");
  } else {
    return usage_error(options, "unrecognized option '" + argument + "'");
  }
  return {};
}

// "--new-disk=IMAGE" is "--new-disk IMAGE": the size word may follow either.
std::vector<std::string> with_new_disk_split(std::span<const std::string> arguments) {
  std::vector<std::string> split;
  bool ended = false;
  for (const std::string& argument : arguments) {
    ended = ended || argument == "--";
    if (!ended && argument.starts_with("--new-disk=")) {
      split.emplace_back("--new-disk");
      split.push_back(argument.substr(11));
    } else {
      split.push_back(argument);
    }
  }
  return split;
}

}  // namespace

host_options parse_host_options(std::span<const std::string> given) {
  const std::vector<std::string> split = with_new_disk_split(given);
  const std::span<const std::string> arguments = split;
  host_options options;
  std::vector<bool> mapped_ports(port_table.size());
  std::size_t i = 0;
  bool ended = false;
  for (; i < arguments.size() && arguments[i].starts_with("--") && !ended; ++i) {
    ended = arguments[i] == "--";
    if (!ended) options.error = take_option(options, mapped_ports, arguments, i);
    if (!options.error.empty()) return options;
  }
  for (; i < arguments.size(); ++i) {
    // A misplaced host option would otherwise be read as DOS switches.
    if (!ended && arguments[i].starts_with("--") && arguments[i].size() > 2) {
      options.error = arguments[i] + " must come before the application name";
      options.usage_error = true;
      return options;
    }
    options.words.push_back(arguments[i]);
  }
  return options;
}

std::string unopenable_port(const host_options& options) {
  for (const std::string& mapping : options.port_options) {
    const std::string device = mapping.substr(mapping.find('=') + 1);
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      return "--port " + mapping + ": cannot open " + device + ": " + std::strerror(errno);
    }
    ::close(fd);
  }
  return {};
}

std::string_view usage_text() {
  return "Usage: kvr-install [--drive X=FOLDER|X=IMAGE]... [--port NAME=DEVICE]...\n"
         "                   [APPLICATION [DRIVE]] [/M] [/1 | /2 | /D]\n"
         "   or: kvr-install --new-disk IMAGE [360|720|1200|1440]\n"
         "Installs the mouse support for one application from the release disk onto a\n"
         "destination disk. The release disk is the current folder, the default drive A:.\n"
         "\n"
         "  --drive X=FOLDER   use FOLDER as drive X: (B: to Z:); may be repeated. A drive\n"
         "                     letter that is not mapped is a drive that does not exist.\n"
         "  --drive X=IMAGE    use the FAT disk image file IMAGE as drive X: (A: to Z:);\n"
         "                     only its root folder is reached. A: (the release disk)\n"
         "                     is only read; another image is changed all or nothing:\n"
         "                     the run works on a copy beside it, which replaces the\n"
         "                     image only when the installation has succeeded.\n"
         "  --new-disk IMAGE [SIZE]  make IMAGE an empty floppy disk image of SIZE KB\n"
         "                     (160, 180, 320, 360, 720, 1200, 1440 or 2880; default\n"
         "                     1440) and say its free space; an existing file is kept.\n"
         "  --port NAME=DEVICE listen for the mouse on the serial DEVICE as port NAME\n"
         "                     (COM1, COM2 or COMD); \"none\" for no device. Defaults:\n"
         "                     COM1=/dev/ttyS0, COM2=/dev/ttyS1, COMD=none. A device\n"
         "                     named here that cannot be opened is an error.\n"
         "  --help             show this text\n"
         "  --version          show the version\n"
         "\n"
         "The options above come first. The words after them are read as on DOS: the\n"
         "application name, then the destination drive (default B:; B:SUB is the folder\n"
         "SUB on drive B:). The options /M (no AUTOEXEC.BAT), /1 (COM1), /2 (COM2) and\n"
         "/D (COMD) may stand in any word, also written with - in place of /. Without an\n"
         "application name the installer asks.\n"
         "\n"
         "When standard input is not a terminal, each line of it answers one question or\n"
         "gives one key; at its end every question takes its default and the installation\n"
         "goes on: kvr-install --drive B=FOLDER LOTUS </dev/null installs unattended.\n"
         "\n"
         "Every file is written under a temporary name beside its final one and put in\n"
         "place only when complete; a file or link it replaces is kept aside until the\n"
         "whole installation has succeeded. A failure, or Ctrl-C, SIGTERM or SIGHUP while\n"
         "the destination is being changed, puts the destination back as it was and ends\n"
         "with status 1. The release folder is never changed: a destination that is the\n"
         "release folder is refused, as is a name that matches two files differing only\n"
         "in case.\n"
         "\n"
         "Exit status: 0 installed, or stopped by Ctrl-C at the continue key; 1 for any\n"
         "failure. Ctrl-C, SIGTERM or SIGHUP at a question ends the program as the signal\n"
         "does (status 130, 143 or 129 in a shell), with nothing changed.\n";
}

}  // namespace install
