/*
 * Starts either the language server or the compiler, and returns its exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "compiler/driver.h"
#include "compiler/signal_cleanup.h"
#include "lsp/language_server.h"

int main(int argc, char** argv) {
  kvr::install_signal_cleanup();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--lsp") {
    return kvr::lsp::run_language_server(std::span(args).subspan(1), std::cin, std::cout,
                                         std::cerr);
  }
  const int status = kvr::run_kvr(args, std::cin, std::cout);
  // Buffered text may fail to reach a full disk or a closed pipe only now, so this failure
  // replaces even a successful status.
  if (!std::cout.flush()) {
    std::cerr << "kvr: standard output cannot be written\n";
    return kvr::exit_not_generated;
  }
  return status;
}
