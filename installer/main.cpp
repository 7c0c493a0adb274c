#include <iostream>
#include <string>
#include <vector>

#include "installer/command_line.h"
#include "installer/host_options.h"
#include "installer/installation_state.h"
#include "installer/platform_posix.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const install::host_options options = install::parse_host_options(arguments);
  if (!options.error.empty()) {
    std::cerr << "install: " << options.error << "\nTry 'install --help'.\n";
    return 1;
  }
  if (options.help) {
    std::cout << install::usage_text();
    return 0;
  }
  if (options.version) {
    std::cout << "install " << PROGRAM_VERSION << "\n";
    return 0;
  }
  install::posix_platform system({".", options.drives});
  install::installation_state state;
  install::take_command_line_words(system, state, install::command_line_words(options.words));
  std::cerr << "install: this build reads its command line only; the installation itself is "
               "not available yet\n";
  return 1;
}
