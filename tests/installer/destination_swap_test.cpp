// A destination named through a link that another program re-points between two folders while
// the install program runs: a run takes the folder that the link named when it began, and
// installs there wholly or changes nothing; it never splits the installation over both folders.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/installer/host_runs.h"
#include "tests/support/files.h"
#include "tests/support/temporary_folder.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using test_support::finished_run;
using test_support::snapshot;
using test_support::tree;

// 200 runs in all, by four workers side by side, each on a pair of folders of its own.
constexpr int workers = 4;
constexpr int runs_each = 50;

// Re-points each link at its first folder and then its second as fast as it can, until it goes.
// Each change is one rename of a new link over the old, so a link always names one of the two.
class link_swapper {
 public:
  struct link {
    fs::path name;
    fs::path targets[2];
  };

  explicit link_swapper(std::vector<link> links) : links_(std::move(links)) {
    for (const link& each : links_) fs::create_directory_symlink(each.targets[0], each.name);
    thread_ = std::thread([this] { swap_until_stopped(); });
  }
  ~link_swapper() {
    stop_ = true;
    thread_.join();
  }
  link_swapper(const link_swapper&) = delete;
  link_swapper& operator=(const link_swapper&) = delete;

  long swaps() const { return swaps_; }

 private:
  void swap_until_stopped() {
    for (std::size_t which = 1; !stop_; which ^= 1) {
      for (const link& each : links_) {
        const fs::path next = each.name.string() + ".next";
        ::unlink(next.c_str());
        if (::symlink(each.targets[which].c_str(), next.c_str()) == 0 &&
            ::rename(next.c_str(), each.name.c_str()) == 0) {
          ++swaps_;
        }
      }
    }
  }

  std::vector<link> links_;
  std::atomic<bool> stop_ = false;
  std::atomic<long> swaps_ = 0;
  std::thread thread_;
};

class destination_swap : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(release());
    test_support::put_release_files(release());
    for (const std::size_t which : {0, 1}) {
      const fs::path folder = root_.path() / ("rehearsal" + std::to_string(which));
      reset(folder, which);
      before_[which] = snapshot(folder);
      const finished_run run = test_support::run_install(release(), arguments(folder), "");
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      installed_[which] = snapshot(folder);
    }
  }

  fs::path release() const { return root_.path() / "release"; }

  // A folder as each run finds it: the user's own AUTOEXEC.BAT, which says which folder it is.
  static void reset(const fs::path& folder, std::size_t which) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    test_support::write_file(folder / "AUTOEXEC.BAT",
                             "REM the user's, in folder " + std::to_string(which) + "\r\n");
  }

  static std::vector<std::string> arguments(const fs::path& drive_b) {
    return {"--drive", "B=" + drive_b.string(), "--port", "COM1=none", "--port", "COM2=none",
            "LOTUS"};
  }

  // The runs onto one link; false once one of them failed.
  void run_onto(const link_swapper::link& link, std::atomic<bool>& failed) {
    for (int run = 0; run < runs_each && !failed; ++run) {
      SCOPED_TRACE(link.name.filename().string() + ", run " + std::to_string(run + 1));
      reset(link.targets[0], 0);
      reset(link.targets[1], 1);

      const finished_run result = test_support::run_install(release(), arguments(link.name), "");

      bool installed[2] = {};
      for (const std::size_t which : {0, 1}) {
        const tree now = snapshot(link.targets[which]);
        installed[which] = now == installed_[which];
        EXPECT_TRUE(installed[which] || now == before_[which]) << "folder " << which << " split:\n"
                                                               << result.out;
      }
      // Whichever folder the link named at the start, the run has everything it needs there.
      EXPECT_EQ(result.status, 0) << result.out << result.err;
      EXPECT_THAT(result.out, ::testing::HasSubstr("Installation of LOTUS complete\n"));
      EXPECT_NE(installed[0], installed[1]) << "installed into exactly one folder";
      if (::testing::Test::HasFailure()) failed = true;
    }
  }

  test_support::temporary_folder root_;
  tree before_[2];
  tree installed_[2];
};

TEST_F(destination_swap, a_run_installs_into_one_folder_wholly_while_its_link_is_re_pointed) {
  ASSERT_EQ(installed_[1].at("AUTOEXEC.OLD"), "file REM the user's, in folder 1\r\n");
  std::vector<link_swapper::link> links;
  for (int worker = 0; worker < workers; ++worker) {
    const std::string number = std::to_string(worker);
    links.push_back({root_.path() / ("dest" + number),
                     {root_.path() / ("first" + number), root_.path() / ("second" + number)}});
    reset(links.back().targets[0], 0);
    reset(links.back().targets[1], 1);
  }
  link_swapper swapper(links);
  std::atomic<bool> failed = false;
  std::vector<std::thread> running;
  for (const link_swapper::link& link : links) {
    running.emplace_back([&, link] { run_onto(link, failed); });
  }
  for (std::thread& each : running) each.join();
  EXPECT_GT(swapper.swaps(), workers * runs_each) << "the links changed during the runs";
}

}  // namespace
}  // namespace install
