#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "host/closed_output.h"
#include "compiler/command_line.h"
#include "compiler/driver.h"
#include "host/signal_cleanup.h"
#include "host/terminal_output.h"
#include "lsp/language_server.h"

int main(int argc, char** argv) {
  kvr::install_signal_cleanup();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The protocol's JSON goes out as it is, whatever standard output is.
  if (const kvr::command_line command = kvr::read_command_line(args);
      command.error.empty() && command.command == kvr::kvr_command::lsp) {
    return kvr::lsp::run_language_server(command.charset, std::cin, std::cout, std::cerr);
  }
  int status = kvr::exit_not_generated;
  {
    // Every message and every text from a file reaches a terminal escaped.
    const kvr::terminal_guard safe_output(std::cout, STDOUT_FILENO);
    const kvr::terminal_guard safe_errors(std::cerr, STDERR_FILENO);
    status = kvr::run_kvr(args, std::cin, std::cout, std::cerr);
  }
  // The run has judged standard output; only the terminal's last bytes,
  // written as its guard ends, remain to be judged.
  if (status == kvr::exit_generated && !std::cout.flush() &&
      !kvr::reader_went_away(STDOUT_FILENO)) {
    std::cerr << "kvr: standard output cannot be written\n";
    return kvr::exit_not_generated;
  }
  return status;
}
