/*
 * Turns the command line into a host_options: the options in front are read here, and the words
 * after them are passed on as they stand. parse_host_options walks the arguments and take_option
 * handles one option at a time, giving its value to add_drive, add_port or take_floppy_size.
 * Errors travel as strings, where empty means success, and the first one that is not empty ends
 * the parsing. Parsing only looks at drive paths and opens no device; unopenable_port tries the
 * named devices in a separate call on the finished options.
 */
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

namespace install {

namespace {

namespace fs = std::filesystem;

// Maps "X=FOLDER" or "X=IMAGE"; gives the reason when it cannot.
std::string add_drive(host_options& options, std::string_view mapping) {
  const std::string text(mapping);
  // The length is tested first so that both indexes are valid; 3 is a letter, the equals sign and
  // at least one character of path. The cast matters because isalpha is undefined for a negative
  // char.
  if (mapping.size() < 3 || mapping[1] != '=' ||
      !std::isalpha(static_cast<unsigned char>(mapping[0]))) {
    return "--drive needs a letter and a folder, as in --drive B=FOLDER, not '" + text + "'";
  }
  // In upper case, b=X and B=Y count as the same drive.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(mapping[0])));
  // Both maps are searched, so a letter is either a folder or an image and never both.
  if (options.drives.count(letter) || options.images.count(letter)) {
    return "drive " + std::string(1, letter) + ": is mapped twice";
  }
  const fs::path folder(mapping.substr(2));
  std::error_code error;
  // Anything but a folder is taken for an image, which is looked at once all drives are known.
  if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
    // Made absolute against the folder that is current now, so the stored path does not depend on
    // it later.
    options.images[letter] = fs::absolute(folder, error);
    return {};
  }
  // An image for A: has already returned above, so only a folder or a path that does not exist
  // gets here.
  if (letter == 'A') {
    return "drive A: is the default drive, the current folder; only a disk image can be mapped "
           "to it";
  }
  // A path that does not exist fails the test for an image above and is reported here.
  if (!fs::is_directory(folder, error)) return "--drive " + text + ": no such folder";
  options.drives[letter] = fs::absolute(folder, error);
  return {};
}

// "COM1, COM2 or COMD"
std::string port_names() {
  std::string names;
  for (std::size_t row = 0; row < port_table.size(); ++row) {
    // The separator goes before each name but the first, and the last row gets the word instead of
    // the comma.
    if (row > 0) names += row + 1 == port_table.size() ? " or " : ", ";
    names += port_table[row].name;
  }
  return names;
}

// Maps "NAME=DEVICE" ("none" for no device); gives the reason when it cannot.
std::string add_port(host_options& options, std::vector<bool>& mapped, std::string_view mapping) {
  const std::size_t equals = mapping.find('=');
  // Without an equals sign, find gives npos and substr takes the whole text, so this is valid
  // before the check below. The name is matched in upper case, so com2 will do.
  const std::string name = upper_case(mapping.substr(0, equals));
  std::size_t row = 0;
  while (row < port_table.size() && port_table[row].name != name) ++row;
  // Refuses a mapping without an equals sign, with nothing after it, or with a name that the table
  // lacks, for which row has run to the table's end.
  if (equals == std::string_view::npos || equals + 1 == mapping.size() ||
      row == port_table.size()) {
    return "--port needs " + port_names() + " and a device, as in --port COM2=/dev/ttyUSB0, not '" +
           std::string(mapping) + "'";
  }
  // Kept apart from the device text because "none" stores an empty string, which could not show
  // that the port was already mapped.
  if (mapped[row]) return "port " + name + " is mapped twice";
  mapped[row] = true;
  const std::string_view device = mapping.substr(equals + 1);
  options.ports[row] = device == "none" ? "" : std::string(device);
  // Only real devices are recorded, with the mapping as it was typed: unopenable_port tries just
  // these and quotes them in its message.
  if (device != "none") options.port_options.emplace_back(mapping);
  return {};
}

// Marks the error as one of usage, such as an unknown option or a lacking value, and hands the
// message back so that a caller can do both in one return. A value that is present but wrong does
// not come through here.
std::string usage_error(host_options& options, std::string message) {
  options.usage_error = true;
  return message;
}

// The size word after --new-disk: the KB of a standard floppy in plain digits, nothing else.
std::string take_floppy_size(host_options& options, const std::string& size) {
  // Four digits at most keep stoul from overflowing, and testing each character keeps it from
  // throwing. A leading zero is refused, so 0360 is not taken for 360.
  const bool digits =
      !size.empty() && size.size() <= 4 && size[0] != '0' &&
      std::all_of(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; });
  // A word that is not plain digits becomes 0 and goes through the same lookup and the same
  // message as a wrong number.
  const unsigned long kilobytes = digits ? std::stoul(size) : 0;
  if (std::find(std::begin(standard_floppy_sizes), std::end(standard_floppy_sizes), kilobytes) ==
      std::end(standard_floppy_sizes)) {
    return "--new-disk: '" + size + "' is not a floppy size; the sizes are " +
           standard_floppy_size_list() + " (KB)";
  }
  options.new_disk_kilobytes = static_cast<std::uint32_t>(kilobytes);
  return {};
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
    // Tested before i moves, so that the value is never read past the end.
    if (i + 1 == arguments.size()) {
      return usage_error(options, "option '--drive' requires an argument, such as B=FOLDER");
    }
    // Leaves i on the value; the loop in parse_host_options then steps past it.
    return add_drive(options, arguments[++i]);
  } else if (argument.starts_with("--drive=")) {
    // 8 is the length of "--drive=". With nothing after it, add_drive gets an empty mapping and
    // refuses it by its length.
    return add_drive(options, std::string_view(argument).substr(8));
  } else if (argument == "--new-disk") {
    if (i + 1 == arguments.size()) {
      return usage_error(options, "option '--new-disk' requires an argument, such as B.IMG");
    }
    options.new_disk = arguments[++i];
    // The size may be left out, so the next word is taken for it unless it starts with two dashes.
    // For --new-disk B.IMG 720, i moves on twice; any other word there is reported as a wrong
    // size.
    if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
      return take_floppy_size(options, arguments[++i]);
    }
  } else if (argument == "--port") {
    if (i + 1 == arguments.size()) {
      return usage_error(options, "option '--port' requires an argument, such as COM2=/dev/ttyS1");
    }
    return add_port(options, mapped_ports, arguments[++i]);
  } else if (argument.starts_with("--port=")) {
    // 7 is the length of "--port=".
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
    // Set on the "--" itself, which is copied unchanged like everything after it, so a later word
    // that looks like this option stays whole.
    ended = ended || argument == "--";
    if (!ended && argument.starts_with("--new-disk=")) {
      split.emplace_back("--new-disk");
      // 11 is the length of "--new-disk=", so --new-disk=B.IMG becomes the two words --new-disk
      // and B.IMG.
      split.push_back(argument.substr(11));
    } else {
      split.push_back(argument);
    }
  }
  return split;
}

}  // namespace

host_options parse_host_options(std::span<const std::string> given) {
  // Owns the strings that the span below refers to, so it has to live until the parsing is done.
  const std::vector<std::string> split = with_new_disk_split(given);
  const std::span<const std::string> arguments = split;
  host_options options;
  // What a newcomer types first, on either system, asks for the help.
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    // The whole line up to "--" is searched before any option is read, so a request for help wins
    // even after the application name or next to a mistake, and nothing else is filled in.
    if (argument == "-h" || argument == "/?") {
      options.help = true;
      return options;
    }
  }
  std::vector<bool> mapped_ports(port_table.size());
  std::size_t i = 0;
  bool ended = false;
  // For --drive B=X LOTUS /1, take_option moves i to B=X, the loop steps on to LOTUS and stops
  // there, leaving LOTUS and /1 as words. At "--" the body does nothing more, i still moves past
  // it, and ended then stops the loop.
  for (; i < arguments.size() && arguments[i].starts_with("--") && !ended; ++i) {
    ended = arguments[i] == "--";
    if (!ended) options.error = take_option(options, mapped_ports, arguments, i);
    // Must be tested on each round, since the next option would overwrite the error.
    if (!options.error.empty()) return options;
  }
  // Checked only after the loop, because the options that clash with --new-disk may stand before
  // or after it.
  if (!options.new_disk.empty() && (i < arguments.size() || !options.drives.empty() ||
                                    !options.images.empty() || !options.port_options.empty())) {
    options.error = "--new-disk takes an image file name and a size, and nothing else";
    return options;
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

// Opens each device named on the command line and closes it again at once. Gives the message for
// the first that fails, or an empty string when all of them open or none was named.
std::string unopenable_port(const host_options& options) {
  for (const std::string& mapping : options.port_options) {
    // Cuts at the first equals sign, as add_port does, so a device path may contain others.
    const std::string device = mapping.substr(mapping.find('=') + 1);
    // O_NONBLOCK keeps the open from waiting for a carrier on a serial line, and O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal of this process.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      return "--port " + mapping + ": cannot open " + device + ": " + std::strerror(errno);
    }
    ::close(fd);
  }
  return {};
}

// The floppy sizes come from standard_floppy_size_list(), which the error in take_floppy_size uses
// as well. The default devices, the default size, the image limit and the exit statuses are plain
// text here and have to be kept in step with the code by hand.
std::string usage_text() {
  return "Usage: kvr-install [--drive X=FOLDER|X=IMAGE]... [--port NAME=DEVICE]...\n"
         "                   [APPLICATION [DRIVE]] [/M] [/1 | /2 | /D]\n"
         "   or: kvr-install --new-disk IMAGE [" +
         standard_floppy_size_list("|", "|") +
         "]\n"
         "Installs the mouse support for one application from the release disk onto a\n"
         "destination disk. The release disk is the current folder, the default drive A:.\n"
         "\n"
         "  --drive X=FOLDER   use FOLDER as drive X: (B: to Z:); may be repeated. A drive\n"
         "                     letter that is not mapped is a drive that does not exist.\n"
         "  --drive X=IMAGE    use the FAT12 or FAT16 floppy image file IMAGE (at most\n"
         "                     2,880 KB) as drive X: (A: to Z:); B:SUB reaches its folder\n"
         "                     SUB. A: (the release disk) is only read. Another image is\n"
         "                     changed in memory and written back whole, beside itself and\n"
         "                     renamed over itself, only once the installation succeeded.\n"
         "                     A link named as an image updates the image it leads to and\n"
         "                     stays a link.\n"
         "  --new-disk IMAGE [SIZE]  make IMAGE an empty floppy disk image of SIZE KB\n"
         "                     (" +
         standard_floppy_size_list() +
         "; default\n"
         "                     1440) and say its free space; an existing file is kept.\n"
         "  --port NAME=DEVICE listen for the mouse on the serial DEVICE as port NAME\n"
         "                     (COM1, COM2 or COMD); \"none\" for no device. Defaults:\n"
         "                     COM1=/dev/ttyS0, COM2=/dev/ttyS1, COMD=none. A device\n"
         "                     named here that cannot be opened is an error.\n"
         "  --help, -h, /?     show this text\n"
         "  --version          show the version\n"
         "\n"
         "The options above come first, each value after = or as the next argument; --\n"
         "ends them. The words after them are read as on DOS: the\n"
         "application name, then the destination drive (default B:; B:SUB is the folder\n"
         "SUB on drive B:). The options /M (no AUTOEXEC.BAT), /1 (COM1), /2 (COM2) and\n"
         "/D (COMD) may stand in any word, also written with - in place of /. Without an\n"
         "application name the installer asks.\n"
         "\n"
         "When standard input is not a terminal, each line of it answers one question or\n"
         "gives one key; at its end every question takes its default and the installation\n"
         "goes on: kvr-install --drive B=FOLDER LOTUS </dev/null installs unattended.\n"
         "\n"
         "Before any question, every drive is checked and claimed. Each image is read\n"
         "and checked throughout: one that is damaged (allocation tables that differ, a\n"
         "cluster chain that runs off the disk, into a free cluster, in a loop or into\n"
         "another file) is refused and left as it is, for fsck.fat to repair. So are an\n"
         "image with other hard links, a read-only one, one mapped to two drives, and a\n"
         "folder or image in the release folder, which is never changed. Each folder and\n"
         "image mapped to a drive is locked for the whole run: a second run on it waits\n"
         "two seconds, then stops with status 1, having changed nothing. An image that\n"
         "changes on disk during the run is not written over.\n"
         "\n"
         "Every file is written under a temporary name beside its final one and put in\n"
         "place only when complete; a file or link it replaces is kept aside until the\n"
         "whole installation has succeeded. A failure puts the destination back as it\n"
         "was and ends with status 1. Each change is first entered in a record on the\n"
         "destination (INST0000.JN1 or INST0000.JN2), so that the next run onto it puts\n"
         "back whatever a killed run left, and says so; the next run on an image removes\n"
         "a working copy that a killed run left beside it. A destination that is the\n"
         "release folder or in it is refused as soon as it is known, and a name that\n"
         "matches two files differing only in case before anything is changed.\n"
         "\n"
         "Ctrl-C, SIGTERM or SIGHUP at a question end the program as the signal does\n"
         "(status 130, 143 or 129 in a shell), with nothing changed. Once the destination\n"
         "is being changed they are held: until the changes are kept, the run undoes them\n"
         "and ends with status 1; once it has begun to keep them, it finishes, says\n"
         "\"Installation of ... complete\" and ends with status 0.\n"
         "\n"
         "Exit status: 0 installed, or stopped by Ctrl-C at the continue key; 1 for any\n"
         "failure or refusal; 2 for an option that is unknown or lacks its value.\n";
}

}  // namespace install
