#pragma once

// Runs of INSTALL.EXE under DOSBox set beside runs of kvr-install on the host: the release folder
// both read, the memory report that INSTMEM.EXE (INSTALL.EXE reporting its heap and stack use)
// adds to its transcript, and a destination folder's files.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "tests/release/release_support.h"

namespace kvr::release_test {

struct memory_use {
  long heap = -1;
  long heap_size = -1;
  long stack = -1;
  long stack_size = -1;
};

// The memory report's line, taken off the end of a transcript with LF line ends; heap -1 when
// the transcript has none.
memory_use take_memory_report(std::string& transcript);

// Expects that the heap and the stack kept room to spare; a stack that overflowed would show as
// all used.
void expect_memory_to_spare(const memory_use& use);

// A DOS transcript with LF line ends, as the host writes it.
std::string without_carriage_returns(std::string text);

// Every file of a folder, by name.
std::map<std::string, std::string> folder_files(const std::filesystem::path& folder);

// The release script's folder, with stand-ins for the outside files and INSTMEM.EXE beside
// INSTALL.EXE.
class test_release {
 public:
  test_release();
  std::filesystem::path folder() const { return parent_.path() / "release"; }
  // The release script's run; status 0 when the folder is complete.
  const command_run& made() const { return made_; }

 private:
  temporary_folder parent_{"kvr_dos_release"};
  command_run made_;
};

// kvr-install run in the release folder (drive A:) with `drive_b` as drive B:, no serial device
// on COM1 or COM2, the words on its command line and the answers read from `answers`.
command_run run_kvr_install(const std::filesystem::path& release,
                            const std::filesystem::path& drive_b, const std::string& words,
                            const std::filesystem::path& answers);

}  // namespace kvr::release_test
