#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "compiler/driver.h"
#include "compiler/signal_cleanup.h"
#include "compiler/terminal_output.h"
#include "lsp/language_server.h"

int main(int argc, char** argv) {
  kvr::install_signal_cleanup();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The protocol's JSON goes out as it is, whatever standard output is.
  if (!args.empty() && args[0] == "--lsp") {
    return kvr::lsp::run_language_server(std::span(args).subspan(1), std::cin, std::cout,
                                         std::cerr);
  }
  int status = kvr::exit_not_generated;
  {
    // Every message and every text from a file reaches a terminal escaped.
    const kvr::terminal_guard safe_output(std::cout, STDOUT_FILENO);
    const kvr::terminal_guard safe_errors(std::cerr, STDERR_FILENO);
    status = kvr::run_kvr(args, std::cin, std::cout);
  }
  if (!std::cout.flush()) {
    std::cerr << "kvr: standard output cannot be written\n";
    return kvr::exit_not_generated;
  }
  return status;
}
