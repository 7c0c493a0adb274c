/*
 * Turns typed answers and command-line words into choices in the installation_state. All text
 * passes through normalize_answer, which applies the options inside it and returns the rest, and
 * the accept functions then check that rest. An option therefore takes effect even when the answer
 * around it is refused. A refused answer prints a message and leaves its value as it was.
 */
#include "installer/command_line.h"

#include "installer/dos_names.h"
#include "installer/port_table.h"

namespace install {

namespace {

void apply_option(console& system, installation_state& state, char letter) {
  if (letter == 'M') {
    state.no_autoexec = true;
  } else if (const int port = port_of_option(letter); port != 0) {
    // A later port option replaces an earlier one, but port_count counts both: /1 /2 leaves port 2
    // and a count of 2.
    state.port = port;
    ++state.port_count;
  } else {
    system.print("Invalid option /" + std::string(1, letter) + "\n");
  }
}

bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

std::string normalize_answer(console& system, installation_state& state, std::string_view text) {
  const std::string upper = upper_case(text);
  std::string result;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (upper[i] != '/' && upper[i] != '-') {
      result += upper[i];
    } else if (i + 1 < upper.size()) {
      // A switch at the very end has no letter: nothing to apply.
      state.words_given = true;
      // The character after the switch is consumed whatever it is, so it never reaches the result:
      // "A-1B" gives "AB". Blanks around an option do stay.
      apply_option(system, state, upper[++i]);
    }
  }
  return result;
}

void accept_application(console& system, installation_state& state, std::string_view text) {
  const std::string name = normalize_answer(system, state, text);
  // The name must match with its blanks: "LOTUS /M" becomes "LOTUS " and is refused, though /M has
  // been applied.
  const application_entry* entry = find_application(name);
  if (!entry) {
    system.print("Undefined Application Name: " + name + "\n");
    return;
  }
  state.application = *entry;
  // The list is rebuilt, so choosing a second application does not add to the files of the first.
  state.files.clear();
  for (const file_record& record : entry->file_set) state.files.push_back({record});
  if (is_framework(*entry)) state.framework_switch = " /v:0";
}

void accept_drive(console& system, installation_state& state, std::string_view text) {
  std::string drive = normalize_answer(system, state, text);
  if (!drive.empty() && is_letter(drive[0])) {
    if (drive.size() == 1) drive += ':';
    // drive has at least two characters here, as a lone letter has just received its colon. A
    // letter followed by anything else, such as "BX", falls through to the message.
    if (drive[1] == ':') {
      // B:SUB names the folder SUB: its files go into it, never glued to its name.
      if (drive.size() > 2 && drive.back() != '\\') drive += '\\';
      state.destination = drive;
      return;
    }
  } else if (drive.empty()) {
    state.destination = "B:";
    return;
  }
  system.print("Invalid Destination Drive Name " + drive + "\n");
}

void accept_port(console& system, installation_state& state, std::string_view text) {
  const std::string name = normalize_answer(system, state, text);
  // A port set earlier or by an option in this very answer wins, and the rest is not checked:
  // "COM3/D" gives port 3 without a message.
  if (state.port != 0) return;
  // An empty answer takes the first port, the one the list shows as the default.
  const int port = name.empty() ? 1 : port_named(name);
  if (port == 0) {
    system.print("Invalid Communications Port " + name + "\n");
    return;
  }
  state.port = port;
  ++state.port_count;
}

std::vector<std::string> command_line_words(std::span<const std::string> arguments) {
  std::vector<std::string> words;
  for (const std::string& argument : arguments) {
    std::size_t start = argument.find_first_not_of(" \t");
    while (start != std::string::npos) {
      const std::size_t end = argument.find_first_of(" \t", start);
      // For the last word end is npos; substr then takes the rest, and the next search from npos
      // finds nothing and ends the loop.
      words.push_back(argument.substr(start, end - start));
      start = argument.find_first_not_of(" \t", end);
    }
  }
  return words;
}

void take_command_line_words(console& system, installation_state& state,
                             std::span<const std::string> words) {
  for (const std::string& word : words) {
    if (!state.application) {
      // A refused word is not tried as a drive; the next word is again offered as the application.
      accept_application(system, state, word);
    } else if (state.destination.empty()) {
      accept_drive(system, state, word);
    } else {
      normalize_answer(system, state, word);
    }
    state.words_given = true;
  }
}

}  // namespace install
