/*
 * Runs the mtools programs and fsck.fat as child processes on image files and turns their output
 * into values a test can compare. Each mtools call goes through run_mtools, which names the image
 * and sets the environment; check_file_system starts fsck.fat itself in that same environment.
 * Those two hand a program's failure back to the caller, while the other functions that start a
 * program report it through gtest.
 */
#include "tests/support/test_images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tests/support/files.h"

namespace test_support {

std::vector<std::string> mtools_environment() {
  // HOME and MTOOLSRC point where no configuration can be, so only the system's file is read,
  // and the variables below override what it may say.
  std::vector<std::string> environment = {
      "HOME=/dev/null",      "MTOOLSRC=/dev/null",        "LC_ALL=C",
      "MTOOLS_SKIP_CHECK=1", "MTOOLS_NO_VFAT=1",          "MTOOLS_LOWER_CASE=0",
      "MTOOLS_DOTTED_DIR=0", "MTOOLS_FAT_COMPATIBILITY=1"};
  for (const char* kept : {"PATH", "TZ"}) {
    // A variable that is unset here stays out of the list, as an empty TZ would not mean the same
    // as none.
    if (const char* value = std::getenv(kept)) {
      environment.push_back(std::string(kept) + "=" + value);
    }
  }
  return environment;
}

child_run run_mtools(const std::string& program, const std::filesystem::path& image,
                     std::vector<std::string> arguments, std::string_view input) {
  // The image option has to come first, as the "::" names after it refer to that image: -i IMAGE
  // ::A.TXT.
  arguments.insert(arguments.begin(), {"-i", image.string()});
  return run_child(program, arguments, mtools_environment(), input);
}

void format_image(const std::filesystem::path& image, std::uint32_t kilobytes) {
  const child_run run = run_mtools("mformat", image, {"-C", "-f", std::to_string(kilobytes), "::"});
  // A fatal assertion returns from this function alone; the calling test goes on unless it checks
  // for the failure.
  ASSERT_TRUE(run.succeeded()) << run.errors;
}

check_report check_file_system(const std::filesystem::path& image) {
  // dosfstools lives in /usr/sbin, which a user's PATH may lack.
  const std::string fsck =
      std::filesystem::exists("/usr/sbin/fsck.fat") ? "/usr/sbin/fsck.fat" : "fsck.fat";
  // With -n the image is only examined, never repaired.
  const child_run run = run_child(fsck, {"-n", image.string()}, mtools_environment());
  check_report report;
  report.text = run.output + run.errors;
  report.clean = run.succeeded();
  // "IMAGE: 2 files, 1/2847 clusters"
  const std::size_t files = report.text.rfind(" files, ");
  // The searched text is 8 characters long, so the scan starts at the used count: "1/2847" gives 1
  // used of 2847. Without a summary line both counts stay 0.
  if (files != std::string::npos) {
    std::sscanf(report.text.c_str() + files + 8, "%u/%u", &report.used_clusters, &report.clusters);
  }
  return report;
}

std::string mtype(const std::filesystem::path& image, const std::string& name) {
  const child_run run = run_mtools("mtype", image, {"::" + name});
  EXPECT_TRUE(run.succeeded()) << run.errors;
  return run.output;
}

void mcopy_in(const std::filesystem::path& image, const std::string& name,
              const std::string& bytes) {
  // The "-" makes mcopy take the contents from standard input, and -o replaces an existing file
  // without asking.
  const child_run run = run_mtools("mcopy", image, {"-o", "-", "::" + name}, bytes);
  // A warning fails the test too, even when the program exits with success.
  ASSERT_TRUE(run.succeeded() && run.errors.empty()) << run.errors;
}

std::vector<std::string> mdir_names(const std::filesystem::path& image, const std::string& folder) {
  // Bare listing: one "::/SUB/NAME.EXT" line per file, "::/SUB/FOLDER/" per folder.
  const child_run run = run_mtools("mdir", image, {"-b", "-a", "::" + folder});
  EXPECT_TRUE(run.succeeded()) << run.errors;
  std::vector<std::string> names;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    // The slash must go before the search below, which would otherwise stop at it and give an
    // empty name: "::/SUB/" yields SUB.
    if (line.ends_with('/')) line.pop_back();  // a folder
    const std::size_t slash = line.rfind('/');
    names.push_back(line.substr(slash == std::string::npos ? 0 : slash + 1));
  }
  return names;
}

void write_image(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // The explicit size keeps zero bytes in the image from ending the text early.
  write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> read_image(const std::filesystem::path& path) {
  const std::string bytes = read_file(path);
  return {bytes.begin(), bytes.end()};
}

}  // namespace test_support
