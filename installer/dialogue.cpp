/*
 * Fills the installation state from the command line and then from questions at the console,
 * asking for the application, destination and port only while they are unset. The application and
 * destination come first, the remaining choices next, and the confirmation last, since it prints
 * the application and port that the earlier steps must have set. The helpers share nothing but the
 * state passed along, and most loops here end when an accepting function has filled its field.
 */
#include "installer/dialogue.h"

#include "installer/application_table.h"
#include "installer/command_line.h"
#include "installer/port_detection.h"
#include "installer/port_table.h"

namespace install {

namespace {

constexpr int control_c = 3;

void print_line(console& system, std::string_view text) { system.print(std::string(text) + "\n"); }

// With an application on the command line the run needs no answer at all.
void choose_mode(console& system, installation_state& state) {
  if (state.application) {
    // Only values still unset are filled in, and with both present the loops that ask for
    // destination and port are not entered.
    if (state.destination.empty()) state.destination = "B:";
    if (state.port == 0) state.port = 1;
    return;
  }
  print_line(system, "Type Control-Break to abort installation\n");
}

bool ask_application(console& system, installation_state& state) {
  // A refused answer leaves the application unset and the question is repeated, but the list is
  // printed just once.
  for (bool list_shown = false; !state.application; list_shown = true) {
    // An empty answer names no application, so an ended keyboard would be asked forever.
    if (system.input_ended()) {
      system.print("No Application Name given before the end of input\n");
      return false;
    }
    if (!list_shown) {
      system.print("Installable Applications are:\n");
      for (const std::string_view line : application_list_lines) print_line(system, line);
    }
    system.print_console("Enter Application Name: ");
    accept_application(system, state, system.read_answer());
  }
  return true;
}

void ask_destination(console& system, installation_state& state) {
  while (state.destination.empty()) {
    system.print_console("\nEnter Destination Drive [default = B:]: ");
    accept_drive(system, state, system.read_answer());
  }
}

// Asked only when nothing on the command line or in an answer showed that the user knows the
// options.
void ask_autoexec(console& system, installation_state& state) {
  if (state.no_autoexec || state.words_given) return;
  system.print_console("\nDo you want an AUTOEXEC.BAT file? (Y/N) [default = Y]: ");
  // Anything that does not start with N after normalizing counts as the default, Y.
  if (normalize_answer(system, state, system.read_answer()).starts_with('N')) {
    state.no_autoexec = true;
  }
}

void resolve_port_clash(console& system, installation_state& state) {
  if (state.port_count < 2) return;
  system.print("\nMore than one Communication Port specified\n");
  // Setting the port to 0 drops every port named so far and makes ask_port ask, which is why this
  // must run before it.
  state.port_count = 0;
  state.port = 0;
}

// "COM1, COM2, COMD (Davong COM2)"
std::string port_list() {
  std::string list;
  for (const port_entry& port : port_table) {
    if (!list.empty()) list += ", ";
    list += port.name;
    if (!port.note.empty()) list += " (" + std::string(port.note) + ")";
  }
  return list;
}

void ask_port(console& system, serial_ports& ports, installation_state& state) {
  for (bool list_shown = false; state.port == 0; list_shown = true) {
    if (!list_shown) {
      system.print("\nPossible Communication Ports are:\n");
      system.print("    " + port_list() + "\n");
      system.print("Note: COM2 must be used on the IBM PCjr\n\n");
    }
    system.print_console("Move the mouse, or enter communication port. [default = " +
                         std::string(port_table.front().name) + "]: ");
    detect_port(system, ports, state);
    // Once detection has set the port, no answer is read; otherwise the typed answer decides, and
    // a refused one leads to another round of detection.
    if (state.port == 0) accept_port(system, state, system.read_answer());
  }
}

bool answered_yes(console& system, installation_state& state, std::string_view prompt) {
  system.print_console(prompt);
  // Only a Y agrees, so an empty or unknown answer takes the default N shown in the prompts.
  return normalize_answer(system, state, system.read_answer()).starts_with('Y');
}

void ask_graphics(console& system, installation_state& state) {
  // The Hercules question comes only after IBM graphics is declined, so one mode at most is
  // chosen; declining both leaves the state as it was.
  if (answered_yes(system, state,
                   "Do you want support for IBM graphics mode ? [Y or N, default = N]")) {
    state.graphics = ibm_graphics;
  } else if (answered_yes(system, state,
                          "Do you want support for Hercules graphics mode ? [Y or N, default = "
                          "N]")) {
    state.graphics = hercules_graphics;
  }
}

}  // namespace

bool ask_application_and_destination(console& system, installation_state& state,
                                     std::span<const std::string> words) {
  take_command_line_words(system, state, words);
  // Must follow the command line words, because the mode depends on whether they named an
  // application.
  choose_mode(system, state);
  if (!ask_application(system, state)) return false;
  ask_destination(system, state);
  return true;
}

void ask_the_rest(console& system, serial_ports& ports, installation_state& state) {
  ask_autoexec(system, state);
  resolve_port_clash(system, state);
  ask_port(system, ports, state);
  ask_graphics(system, state);
}

bool confirm_installation(console& system, const installation_state& state) {
  const std::string name(state.application->name);
  system.print("\n\nInstalling " + name + "\n");
  print_line(system, "Copy of Velopad release disk must be on default drive");
  system.print(name + " disk must be in drive " + state.destination + "\n");
  // Ports count from 1 and the table from 0, so port 2 names entry 1. A port still at 0 must not
  // get here.
  system.print("Velopad is attached to " +
               std::string(port_table.at(static_cast<std::size_t>(state.port - 1)).name) + "\n");
  // Keys typed ahead are dropped first, so that a leftover keystroke cannot confirm the
  // installation before the user has read the summary.
  system.discard_typed_keys();
  print_line(system, "\nType any key to continue.....or Control-Break to abort");
  if (system.read_key() == control_c) return false;
  system.print("\n");
  return true;
}

}  // namespace install
