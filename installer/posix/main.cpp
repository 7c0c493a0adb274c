#include <iostream>
#include <string>
#include <vector>

#include "installer/command_line.h"
#include "installer/installation_flow.h"
#include "installer/posix/host_options.h"
#include "installer/posix/image_session_posix.h"
#include "installer/posix/platform_posix.h"
#include "installer/posix/saved_terminals_posix.h"
#include "installer/posix/serial_ports_posix.h"
#include "installer/posix/signal_guard_posix.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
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
  install::image_session images;
  if (std::string problem; !images.open(options.images, &guard, problem)) {
    std::cerr << "kvr-install: " << problem << "\n";
    return 1;
  }
  install::posix_platform system({".", options.drives, 0, 1, &terminals, &guard, &images.drives()});
  install::posix_serial_ports ports(options.ports, &terminals);
  const int status =
      install::run_installation(system, ports, install::command_line_words(options.words));
  if (std::string problem; status == 0 && !images.commit(problem)) {
    std::cerr << "kvr-install: " << problem << "\n";
    return 1;
  }
  return status;
}
