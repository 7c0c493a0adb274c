#include <iostream>
#include <string>
#include <vector>

#include "compiler/driver.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = kvr::run_kvr(args, std::cin, std::cout);
  std::cout.flush();
  return std::cout ? status : kvr::exit_not_generated;
}
