#include "tests/support/test_images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "installer/posix/fat_image.h"

namespace test_support {

void format_image(const std::filesystem::path& image, std::uint32_t kilobytes) {
  const install::child_run run = install::run_child(
      "mformat", {"-C", "-i", image.string(), "-f", std::to_string(kilobytes), "::"},
      install::mtools_environment());
  ASSERT_TRUE(run.succeeded()) << run.errors;
}

check_report check_file_system(const std::filesystem::path& image) {
  // dosfstools lives in /usr/sbin, which a user's PATH may lack.
  const std::string fsck =
      std::filesystem::exists("/usr/sbin/fsck.fat") ? "/usr/sbin/fsck.fat" : "fsck.fat";
  const install::child_run run =
      install::run_child(fsck, {"-n", image.string()}, install::mtools_environment());
  check_report report;
  report.text = run.output + run.errors;
  report.clean = run.succeeded();
  // "IMAGE: 2 files, 1/2847 clusters"
  const std::size_t files = report.text.rfind(" files, ");
  if (files != std::string::npos) {
    std::sscanf(report.text.c_str() + files + 8, "%u/%u", &report.used_clusters, &report.clusters);
  }
  return report;
}

std::string mtype(const std::filesystem::path& image, const std::string& name) {
  const install::child_run run = install::run_child("mtype", {"-i", image.string(), "::" + name},
                                                    install::mtools_environment());
  EXPECT_TRUE(run.succeeded()) << run.errors;
  return run.output;
}

void mcopy_in(const std::filesystem::path& image, const std::string& name,
              const std::string& bytes) {
  const install::child_run run =
      install::run_child("mcopy", {"-i", image.string(), "-o", "-", "::" + name},
                         install::mtools_environment(), bytes);
  ASSERT_TRUE(run.succeeded() && run.errors.empty()) << run.errors;
}

}  // namespace test_support
