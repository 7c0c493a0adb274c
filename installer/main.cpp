/*
 * Runs the installer on a POSIX host: it turns the arguments into options, answers help and
 * version requests at once, and otherwise builds the platform and the serial ports and returns the
 * result of the installation as the exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "installer/command_line.h"
#include "installer/host_options.h"
#include "installer/installation_flow.h"
#include "installer/platform_posix.h"
#include "installer/saved_terminals_posix.h"
#include "installer/serial_ports_posix.h"
#include "installer/signal_guard_posix.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const install::host_options options = install::parse_host_options(arguments);
  if (!options.error.empty()) {
    std::cerr << "kvr-install: " << options.error << "\nTry 'kvr-install --help'.\n";
    return 1;
  }
  if (options.help) {
    std::cout << install::usage_text();
    return 0;
  }
  if (options.version) {
    std::cout << "kvr-install " << PROGRAM_VERSION << "\n";
    return 0;
  }
  // Tested before the signal guard and the console exist, so a port that cannot be opened ends the
  // program before the installation starts.
  if (const std::string unopenable = install::unopenable_port(options); !unopenable.empty()) {
    std::cerr << "kvr-install: " << unopenable << "\n";
    return 1;
  }
  // Declared first, so that it outlives the ports and the console that it restores.
  install::saved_terminals terminals;
  install::signal_guard guard(terminals);
  // Drive A is the current folder, 0 and 1 are standard input and output, and no image drives are
  // given.
  install::posix_platform system({".", options.drives, 0, 1, &terminals, &guard});
  install::posix_serial_ports ports(options.ports, &terminals);
  return install::run_installation(system, ports, install::command_line_words(options.words));
}
