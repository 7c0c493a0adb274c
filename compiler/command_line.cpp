/*
 * Turns the argument words into a command_line in two stages. The reader first walks the words
 * from left to right, storing operands and values and noting the command, while options and DOS
 * words whose validity depends on the command are set aside. Once the command is settled, it
 * checks the set-aside words and then the operands. The table long_options drives the recognition
 * of long options, the taking of their values and the command names in messages. A non-empty error
 * text marks failure, and later stages run only while it is empty.
 */
#include "compiler/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace kvr {

namespace {

// Commands as bits, for the options that apply to some of them.
constexpr unsigned bit(kvr_command command) { return 1u << static_cast<unsigned>(command); }
// A set of commands is the union of their bits, so one `&` tells whether an option applies.
constexpr unsigned compiling = bit(kvr_command::compile);
constexpr unsigned trying = bit(kvr_command::try_menus);
constexpr unsigned reading_sources =
    compiling | bit(kvr_command::preview) | bit(kvr_command::preview_png) | trying;

// The value of `option` among `words`, or the message for a value that is none of them.
template <typename T, std::size_t n>
std::string choose(T& target, std::string_view option, std::string_view value,
                   const std::pair<std::string_view, T> (&words)[n]) {
  // An empty result means success. When no word matches, `target` keeps its value and the message
  // lists the words in table order.
  for (const auto& [word, meaning] : words) {
    if (word == value) {
      target = meaning;
      return {};
    }
  }
  std::string message = "invalid argument '" + std::string(value) + "' for '--" +
                        std::string(option) + "'\nValid arguments are:";
  for (const auto& [word, meaning] : words) message += " '" + std::string(word) + "'";
  return message;
}

// One row of the option table. A row with a command leaves applies_to at 0, which is never looked
// at: only options without a command are recorded for that check.
struct long_option {
  std::string_view name;
  bool takes_value;
  // The command the option is, or none for an option that modifies one.
  std::optional<kvr_command> command;
  // The commands an option applies to.
  unsigned applies_to;
  // Takes the value into the command line; a message when it cannot.
  std::string (*take)(command_line&, std::string_view value);
};

// For options whose whole effect is to select the command; the empty string reports success.
std::string take_nothing(command_line&, std::string_view) { return {}; }

// "X,Y": the mickeys of one column and of one row, each from 1 to 1000.
std::string take_mickeys(command_line& c, std::string_view value) {
  const auto number = [](std::string_view digits, int& target) {
    // Four digits at most keep n below 10000, so it cannot overflow; 0 and 1001 fail the range
    // test at the end.
    if (digits.empty() || digits.size() > 4) return false;
    int n = 0;
    for (const char d : digits) {
      if (d < '0' || d > '9') return false;
      n = n * 10 + (d - '0');
    }
    target = n;
    return n >= 1 && n <= 1000;
  };
  // Only the first comma separates: "8,16,2" leaves "16,2" for the rows, which is refused because
  // a comma is no digit.
  const std::size_t comma = value.find(',');
  mickey_scale scale;
  if (comma == std::string_view::npos || !number(value.substr(0, comma), scale.per_column) ||
      !number(value.substr(comma + 1), scale.per_row)) {
    return "invalid argument '" + std::string(value) +
           "' for '--mickeys'\nIt is X,Y: the mickeys of a column and of a row, 1 to 1000";
  }
  // Copied only when both numbers are good, so a refused value changes nothing in the command
  // line.
  c.mickeys = scale;
  return {};
}

const std::array long_options{
    long_option{"diagnostics", true, std::nullopt, reading_sources,
                [](command_line& c, std::string_view v) {
                  return choose(
                      c.diagnostics, "diagnostics", v,
                      {{"dos", diagnostic_format::dos_listing}, {"gnu", diagnostic_format::gnu}});
                }},
    long_option{"color", true, std::nullopt, reading_sources,
                [](command_line& c, std::string_view v) {
                  std::string_view when;
                  std::string refusal = choose(when, "color", v,
                                               {{"auto", std::string_view("auto")},
                                                {"always", std::string_view("always")},
                                                {"never", std::string_view("never")}});
                  // A refused word leaves `when` empty here, but the message returned with it ends
                  // the reading.
                  c.color = when;
                  return refusal;
                }},
    long_option{"charset", true, std::nullopt,
                reading_sources | bit(kvr_command::decompile) | bit(kvr_command::lsp),
                [](command_line& c, std::string_view v) {
                  c.charset_given = true;
                  return choose(
                      c.charset, "charset", v,
                      {{"cp437", source_charset::cp437}, {"utf-8", source_charset::utf8}});
                }},
    long_option{"output", true, std::nullopt, compiling | bit(kvr_command::decompile),
                [](command_line& c, std::string_view v) {
                  // The same field that "-o" sets, so the later of the two wins.
                  c.output = v;
                  return std::string();
                }},
    long_option{"dump", false, kvr_command::dump, 0, take_nothing},
    long_option{"decompile", false, kvr_command::decompile, 0, take_nothing},
    long_option{"preview", false, kvr_command::preview, 0, take_nothing},
    long_option{"preview-png", true, kvr_command::preview_png, 0,
                [](command_line& c, std::string_view v) {
                  c.picture_folder = v;
                  return std::string();
                }},
    long_option{"try", false, kvr_command::try_menus, 0, take_nothing},
    long_option{"events", true, std::nullopt, trying,
                [](command_line& c, std::string_view v) {
                  c.events = v;
                  return std::string();
                }},
    long_option{"mickeys", true, std::nullopt, trying, take_mickeys},
    long_option{"lsp", false, kvr_command::lsp, 0, take_nothing},
    long_option{"help", false, kvr_command::help, 0, take_nothing},
    long_option{"version", false, kvr_command::version, 0, take_nothing},
};

// "-x" and "/x" are the DOS compiler's options, but on this host "/" also
// begins an absolute path: a word with a second "/" in it is a path.
bool is_dos_option(std::string_view arg) {
  // "/L" is an option and "/home/a.kvr" a path. "/a.kvr" has a single slash and counts as an
  // option here; check_options_apply turns it back into an operand for commands other than a
  // compilation.
  if (arg.empty()) return false;
  if (arg[0] == '-') return true;
  return arg[0] == '/' && arg.find('/', 1) == std::string_view::npos;
}

// Only the character after the "-" or "/" counts, so "/list" asks for a listing as "-l" does.
bool is_listing_option(std::string_view arg) {
  return arg.size() >= 2 && (arg[1] == 'l' || arg[1] == 'L');
}

// Empty for a compilation, which no option stands for; the callers deal with that command before
// they ask for a name.
std::string_view command_name(kvr_command command) {
  for (const long_option& option : long_options) {
    if (option.command == command) return option.name;
  }
  return {};
}

// Reads the arguments one by one; the first message ends the reading.
class reader {
 public:
  explicit reader(std::span<const std::string> args) : args_(args) {}

  // Moves the result out, so a reader serves for one call.
  command_line read() {
    while (next_ < args_.size() && result_.error.empty()) {
      // Words after a request for help or the version are not looked at, so a mistake there cannot
      // hide the answer; an earlier mistake still wins.
      if (result_.command == kvr_command::help || result_.command == kvr_command::version) break;
      take(args_[next_++]);
    }
    // This check comes first because it can add DOS words to the operands that check_operands then
    // counts.
    if (result_.error.empty()) check_options_apply();
    if (result_.error.empty()) check_operands();
    return std::move(result_);
  }

 private:
  // The order of the tests matters: "--" must be caught before the test for a leading "--", which
  // it also passes, and the named short options before the rest are set aside as DOS words.
  void take(const std::string& arg) {
    if (options_ended_ || !is_dos_option(arg)) {
      result_.operands.push_back(arg);
    } else if (arg == "--") {
      options_ended_ = true;
    } else if (arg.starts_with("--")) {
      take_long_option(arg);
    } else if (arg == "-h" || arg == "/?") {
      // What a newcomer types first, on either system, asks for the help.
      take_command(kvr_command::help);
    } else if (arg == "-o") {
      // read() has already stepped past the "-o", so next_ is the index of its value.
      if (next_ == args_.size()) {
        result_.error = "option requires an argument -- 'o'";
        return;
      }
      given_.emplace_back("-o", compiling | bit(kvr_command::decompile));
      result_.output = args_[next_++];
    } else {
      dos_words_.push_back(arg);
    }
  }

  void take_long_option(const std::string& arg) {
    const std::size_t equals = arg.find('=');
    // For "--output=x" the "=" is at 8, and 6 characters from position 2 give "output". Without a
    // "=" the count is huge and substr stops at the end of the word.
    const std::string_view name = std::string_view(arg).substr(2, equals - 2);
    const auto option = std::find_if(long_options.begin(), long_options.end(),
                                     [&](const long_option& o) { return o.name == name; });
    if (option == long_options.end()) {
      result_.error = "unrecognized option '" + arg + "'";
      return;
    }
    const std::string spelled = "--" + std::string(name);
    std::string_view value;
    // "--output=" passes an empty value, which is not the same as a missing one.
    if (equals != std::string::npos) {
      if (!option->takes_value) {
        result_.error = "option '" + spelled + "' doesn't allow an argument";
        return;
      }
      value = std::string_view(arg).substr(equals + 1);
    } else if (option->takes_value) {
      if (next_ == args_.size()) {
        result_.error = "option '" + spelled + "' requires an argument";
        return;
      }
      // The next word is the value whatever it looks like, even if it begins with "-".
      value = args_[next_++];
    }
    // The command goes first, so that a clash with an earlier one keeps the value from being
    // taken.
    if (option->command) take_command(*option->command);
    if (result_.error.empty()) result_.error = option->take(result_, value);
    // Only noted here, because the command may still follow: "--events=x --try" is as good as the
    // other order.
    if (!option->command) given_.emplace_back(spelled, option->applies_to);
  }

  void take_command(kvr_command command) {
    // Repeating a command is allowed, and help or version replaces whatever came before.
    if (command_given_ && result_.command != command && command != kvr_command::help &&
        command != kvr_command::version) {
      result_.error = "--" + std::string(command_name(result_.command)) + " and --" +
                      std::string(command_name(command)) + " cannot be used together";
      return;
    }
    result_.command = command;
    command_given_ = true;
  }

  // The DOS words belong to a compilation; for the other commands a word
  // that begins with "/" is a path and one that begins with "-" an error.
  void check_options_apply() {
    const kvr_command command = result_.command;
    if (command == kvr_command::help || command == kvr_command::version) return;
    for (const auto& [spelled, applies_to] : given_) {
      if ((applies_to & bit(command)) == 0) {
        result_.error =
            "option '" + spelled + "' cannot be used " +
            (command == kvr_command::compile ? std::string("in a compilation")
                                             : "with --" + std::string(command_name(command)));
        return;
      }
    }
    // These words join behind the plain operands, whatever their order on the command line. None
    // is empty, since is_dos_option refuses empty words, so word[0] exists.
    for (const std::string& word : dos_words_) {
      if (command == kvr_command::compile) {
        if (is_listing_option(word)) {
          result_.listing = true;
        } else {
          result_.unknown_options.push_back(word);
        }
      } else if (word[0] == '/' || word == "-") {
        result_.operands.push_back(word);
      } else {
        result_.error = "unrecognized option '" + word + "'";
        return;
      }
    }
  }

  // A compilation takes the first operand (or asks for a name) and ignores
  // the rest, as the DOS compiler does; the other commands take one file.
  void check_operands() {
    const kvr_command command = result_.command;
    if (command == kvr_command::help || command == kvr_command::version) return;
    if (command == kvr_command::compile) {
      if (result_.output == "-") {
        result_.error = "a menu program is not text: '-o -' cannot write it to standard output";
      }
      return;
    }
    const std::string name(command_name(command));
    if (command == kvr_command::lsp) {
      if (!result_.operands.empty()) {
        result_.error = "--lsp takes no FILE: extra operand '" + result_.operands[0] + "'";
      }
      return;
    }
    if (result_.operands.empty()) {
      result_.error = "--" + name + " needs a FILE";
    } else if (result_.operands.size() > 1) {
      result_.error = "--" + name + " takes one FILE: extra operand '" + result_.operands[1] + "'";
    }
  }

  std::span<const std::string> args_;
  // The first word not yet read; an option that takes its value from the next word advances it as
  // well.
  std::size_t next_ = 0;
  bool options_ended_ = false;
  // Tells a command chosen by an option from the one result_ starts with.
  bool command_given_ = false;
  command_line result_;
  // Kept until all words are read, since only the final command decides whether they are options,
  // operands or errors.
  std::vector<std::string> dos_words_;
  // Each option given as it was spelled, with the commands it applies to.
  std::vector<std::pair<std::string, unsigned>> given_;
};

}  // namespace

command_line read_command_line(std::span<const std::string> args) { return reader(args).read(); }

}  // namespace kvr
