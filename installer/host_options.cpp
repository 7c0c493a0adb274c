/*
 * Splits the host command line into settings for the installer and the words it reads as on DOS.
 * The parser takes leading options one at a time, letting the option handler move the shared index
 * over a separate value, then copies the rest as words. Problems travel back as text, empty
 * meaning success, and the first one ends parsing. Options stored before an error stay in the
 * result, so a caller has to look at the error first.
 */
#include "installer/host_options.h"

#include <cctype>
#include <system_error>

namespace install {

namespace {

namespace fs = std::filesystem;

// Maps "X=FOLDER"; gives the reason when it cannot.
std::string add_drive(host_options& options, std::string_view mapping) {
  const std::string text(mapping);
  // The length test comes first so that both indexed characters exist and the folder part is not
  // empty: "B=" has two characters and is refused here.
  if (mapping.size() < 3 || mapping[1] != '=' ||
      !std::isalpha(static_cast<unsigned char>(mapping[0]))) {
    return "--drive needs a letter and a folder, as in --drive B=FOLDER, not '" + text + "'";
  }
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(mapping[0])));
  if (letter == 'A')
    return "drive A: is the default drive, the current folder; it cannot be mapped";
  // The letter is already upper case, so "b=" after "B=" counts as a repeat, even for the same
  // folder.
  if (options.drives.count(letter)) return "drive " + std::string(1, letter) + ": is mapped twice";
  const fs::path folder(mapping.substr(2));
  std::error_code error;
  // With an error code passed in, a path that cannot be examined gives false instead of an
  // exception, and is reported like a missing folder.
  if (!fs::is_directory(folder, error)) return "--drive " + text + ": no such folder";
  options.drives[letter] = fs::absolute(folder, error);
  return {};
}

// Takes one host option at arguments[i], moving i past any value it uses.
std::string take_option(host_options& options, std::span<const std::string> arguments,
                        std::size_t& i) {
  const std::string& argument = arguments[i];
  if (argument == "--help") {
    options.help = true;
  } else if (argument == "--version") {
    options.version = true;
  } else if (argument == "--drive") {
    if (i + 1 == arguments.size()) return "--drive needs a mapping such as B=FOLDER";
    return add_drive(options, arguments[++i]);
  } else if (argument.starts_with("--drive=")) {
    // The prefix "--drive=" is eight characters long. With nothing after it the mapping is empty,
    // which add_drive refuses by its length.
    return add_drive(options, std::string_view(argument).substr(8));
  } else {
    return "unknown option " + argument;
  }
  return {};
}

}  // namespace

host_options parse_host_options(std::span<const std::string> arguments) {
  host_options options;
  std::size_t i = 0;
  bool ended = false;
  // The increment runs before the condition is tested again, so a bare "--" is stepped over before
  // the loop stops. For "--drive B=X PE", take_option leaves i at 1 and the increment brings it to
  // 2, the first word.
  for (; i < arguments.size() && arguments[i].starts_with("--") && !ended; ++i) {
    ended = arguments[i] == "--";
    if (!ended) options.error = take_option(options, arguments, i);
    if (!options.error.empty()) return options;
  }
  // A bare "--" after the first word is kept as a word, since the check below wants more than two
  // characters.
  for (; i < arguments.size(); ++i) {
    // A misplaced host option would otherwise be read as DOS switches.
    if (!ended && arguments[i].starts_with("--") && arguments[i].size() > 2) {
      options.error = arguments[i] + " must come before the application name";
      return options;
    }
    options.words.push_back(arguments[i]);
  }
  return options;
}

std::string_view usage_text() {
  return "Usage: install [--drive X=FOLDER]... [APPLICATION [DRIVE]] [/M] [/1 | /2 | /D]\n"
         "Installs the mouse support for one application from the release disk onto a\n"
         "destination disk. The release disk is the current folder, the default drive A:.\n"
         "\n"
         "  --drive X=FOLDER  use FOLDER as drive X: (B: to Z:); may be repeated. A drive\n"
         "                    letter that is not mapped is a drive that does not exist.\n"
         "  --help            show this text\n"
         "  --version         show the version\n"
         "\n"
         "The options above come first. The words after them are read as on DOS: the\n"
         "application name, then the destination drive (default B:). The options /M (no\n"
         "AUTOEXEC.BAT), /1 (COM1), /2 (COM2) and /D (COMD) may stand in any word, also\n"
         "written with - in place of /. Without an application name the installer asks.\n";
}

}  // namespace install
