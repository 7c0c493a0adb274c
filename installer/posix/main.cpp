#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "host/terminal_output.h"
#include "installer/command_line.h"
#include "installer/installation_flow.h"
#include "installer/posix/empty_disk_image.h"
#include "installer/posix/host_drives_posix.h"
#include "installer/posix/host_options.h"
#include "installer/posix/platform_posix.h"
#include "installer/posix/saved_terminals_posix.h"
#include "installer/posix/serial_ports_posix.h"
#include "installer/posix/signal_guard_posix.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // Names from the command line and from disks reach a terminal escaped, as on the console.
  const kvr::terminal_guard errors_shown(std::cerr, STDERR_FILENO);
  const kvr::terminal_guard output_shown(std::cout, STDOUT_FILENO);
  const install::host_options options = install::parse_host_options(arguments);
  if (!options.error.empty()) {
    std::cerr << "kvr-install: " << options.error
              << "\nTry 'kvr-install --help' for more information.\n";
    return options.usage_error ? 2 : 1;
  }
  if (options.help) {
    std::cout << install::usage_text();
    return 0;
  }
  if (options.version) {
    std::cout << "kvr-install " << PROGRAM_VERSION << "\n";
    return 0;
  }
  if (!options.new_disk.empty()) {
    return install::make_new_disk(options.new_disk, options.new_disk_kilobytes);
  }
  if (const std::string unopenable = install::unopenable_port(options); !unopenable.empty()) {
    std::cerr << "kvr-install: " << unopenable << "\n";
    return 1;
  }
  // Declared first, so that it outlives the ports and the console that it restores.
  install::saved_terminals terminals;
  install::signal_guard guard(terminals);
  install::host_drives drives;
  // Every folder is opened here, once; the checks, the locks and the run all use it as opened.
  install::posix_platform system(
      {".", options.drives, 0, 1, &terminals, &guard, &drives.images().drives()});
  if (std::string problem; !drives.open(system.folders(), options.images, problem)) {
    std::cerr << "kvr-install: " << problem << "\n";
    return 1;
  }
  for (const std::string& removed : drives.images().leftovers().removed) {
    std::cout << removed << " deleted: a working copy that an interrupted run left\n";
  }
  for (const std::string& kept : drives.images().leftovers().kept) {
    std::cout << kept
              << " looks like a working copy that an interrupted run left, but does not carry "
                 "this program's mark, so it stays\n";
  }
  install::posix_serial_ports ports(options.ports, &terminals);
  // Once the run has changed the destination it ends by itself, whatever signal came meanwhile:
  // with 1 when it undid the changes, with 0 when it kept them.
  return install::run_installation(system, ports, install::command_line_words(options.words));
}
