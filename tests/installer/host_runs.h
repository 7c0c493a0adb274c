#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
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

// The built install program running in a folder on pipes, for a test that talks to it and
// signals it as it goes: the test types on its standard input and reads its standard output and
// error, which share one pipe. Held at a point: with `held_after`, the output pipe is filled so
// that the program can write only that many bytes more, and then waits until the test reads.
class piped_program {
 public:
  piped_program(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                std::optional<std::size_t> held_after = std::nullopt);
  ~piped_program();
  piped_program(const piped_program&) = delete;
  piped_program& operator=(const piped_program&) = delete;

  void type(std::string_view keys);
  // Its standard input ends: every question then takes its default.
  void end_input();
  // Reads its output until it holds `wanted`; false when it stops writing for the limit first.
  bool read_until(std::string_view wanted, std::chrono::seconds limit = std::chrono::seconds(30));
  // Waits until the program, held after writing what it may, waits to write more.
  bool wait_until_held();
  // Sends the signal and waits until the program has taken it, so that whatever the test does
  // next happens after the program knows of it.
  void signal(int number) const;
  // Reads what is left of its output and waits for it to end: the wait status.
  int finish();
  // What it wrote so far (the filler of a held program left out).
  const std::string& screen() const { return screen_; }

 private:
  int input_ = -1;
  int output_ = -1;
  std::size_t capacity_ = 0;
  std::size_t filler_left_ = 0;
  std::string screen_;
  std::optional<child_program> program_;
};

}  // namespace test_support
