#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/files.h"

namespace test_support {

// A release disk in a folder: the menu program and driver of LOTUS (words 150 cells and 1200
// bytes) and the Hercules graphics driver.
void put_release_files(const std::filesystem::path& folder);

// Everything under a folder, by path relative to it: a file as "file " and its bytes, a link as
// "link " and its target (never followed), a folder as "folder".
using tree = std::map<std::string, std::string>;
tree snapshot(const std::filesystem::path& folder);

// The built install program running in a folder with the given standard input, output and
// error; killed when the test lets go of it early.
class child_program {
 public:
  child_program(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                int input, int output, int error);
  ~child_program();
  child_program(const child_program&) = delete;
  child_program& operator=(const child_program&) = delete;

  pid_t pid() const { return pid_; }
  // The wait status once the program has ended.
  int wait();

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

struct finished_run {
  int status = -1;  // the exit status, -1 when a signal ended the program
  std::string out;
  std::string err;
};

// Runs install to its end with the text as its standard input, a pipe that ends after it.
finished_run run_install(const std::filesystem::path& folder,
                         const std::vector<std::string>& arguments, const std::string& input);

// Reads what arrives on fd onto text until text holds wanted; false when the program stops
// writing for longer than the limit first (a guard against a test that would hang).
bool read_until(int fd, std::string& text, std::string_view wanted,
                std::chrono::seconds limit = std::chrono::seconds(30));

}  // namespace test_support
