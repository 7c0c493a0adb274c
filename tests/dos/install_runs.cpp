/*
 * Builds the release folder, runs the host installer in it, and reduces a DOS transcript to text
 * that can be compared with the host's. Carriage returns must go before the memory report is
 * taken, since its pattern expects a bare LF.
 */
#include "tests/dos/install_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace kvr::release_test {

namespace fs = std::filesystem;

memory_use take_memory_report(std::string& transcript) {
  static const std::regex report(
      "Memory: heap ([0-9]+) of ([0-9]+) bytes, stack ([0-9]+) of ([0-9]+) bytes\n$");
  std::smatch found;
  memory_use use;
  if (!std::regex_search(transcript, found, report)) return use;
  use = {std::stol(found[1]), std::stol(found[2]), std::stol(found[3]), std::stol(found[4])};
  // The matches point into the transcript, so the numbers are read before this erase.
  transcript.erase(static_cast<std::size_t>(found.position(0)));
  return use;
}

void expect_memory_to_spare(const memory_use& use) {
  ASSERT_GE(use.heap, 0) << "no memory report";
  EXPECT_LT(use.heap, use.heap_size / 2);
  EXPECT_LT(use.stack, use.stack_size / 2);
}

std::string without_carriage_returns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

std::map<std::string, std::string> folder_files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : file_names(folder)) files[name] = read_file(folder / name);
  return files;
}

test_release::test_release() {
  put_standin_files(parent_.path(), outside_files.size());
  made_ = run_release_script(parent_.path().string(), "", folder());
  // Skipped after a failed script, where copying into a missing folder would throw and hide the
  // script's output.
  if (made_.status == 0) fs::copy_file(DOS_INSTALL_MEMORY_REPORT, folder() / "INSTMEM.EXE");
}

command_run run_kvr_install(const fs::path& release, const fs::path& drive_b,
                            const std::string& words, const fs::path& answers) {
  // The words stay unquoted so that the shell splits "LOTUS A:" into two arguments. The answers
  // path must be absolute, as it is opened after the cd.
  return run_command(
      "cd " + shell_quoted(release.string()) + " && " + shell_quoted(KVR_INSTALL_PROGRAM) +
      " --drive B=" + shell_quoted(drive_b.string()) + " --port COM1=none --port COM2=none " +
      words + " < " + shell_quoted(answers.string()));
}

}  // namespace kvr::release_test
