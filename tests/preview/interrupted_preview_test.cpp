// kvr --preview-png interrupted while it replaces the pictures of a program
// of many menus, again and again: whatever moment the signal comes, no
// temporary file stays behind and the folder holds either every earlier
// picture or every new one, never a mixture.
//
// The signal is sent as the folder changes, watched through inotify: once
// the run has made its k-th temporary file (k from 1 past the number of
// pictures, so that some runs are interrupted with every temporary file
// made and some finish), or as the first picture is renamed into place.
// KVR_INTERRUPT_RUNS sets the number of runs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temporary_folder.h"

extern char** environ;

namespace kvr {
namespace {

namespace fs = std::filesystem;

constexpr int menu_count = 24;                 // three times what a fixed table of eight would hold
constexpr int picture_count = menu_count + 1;  // and all.png
constexpr int moments = picture_count + 2;     // odd, so that steps of 2 reach every one

// A source whose menus are labelled m01, m02...; `version` marks every
// picture, so that an earlier picture and a new one differ.
std::string many_menus(char version) {
  std::string source;
  for (int i = 1; i <= menu_count; ++i) {
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    source +=
        "m" + number + ": menu (title('" + version + "') item('" + version + " " + number + "'))\n";
  }
  return source;
}

using pictures = std::map<std::string, std::string>;

pictures pictures_in(const fs::path& folder) {
  pictures found;
  for (const std::string& name : test_support::file_names(folder)) {
    found[name] = test_support::read_file(folder / name);
  }
  return found;
}

// kvr --preview-png FOLDER SOURCE, its output thrown away, with the ending
// signals at their defaults even where the test runs with one ignored.
pid_t start_preview(const fs::path& folder, const fs::path& source) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal_number);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = KVR_PROGRAM, option = "--preview-png", dir = folder.string(),
              file = source.string();
  std::array<char*, 5> argv = {program.data(), option.data(), dir.data(), file.data(), nullptr};
  pid_t pid = -1;
  const int failed =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return failed == 0 ? pid : -1;
}

enum class moment { temporary_file, first_rename };

// Sends the signal at the moment asked for, unless the run ends before it
// comes (one past its last temporary file), and gives the run's wait status.
void signal_at(int watch, pid_t pid, moment when, int nth, int signal_number, int& status) {
  std::array<char, 16384> events;
  int temporary_files = 0;
  for (;;) {
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, 20) == 0) {
      if (waitpid(pid, &status, WNOHANG) == pid) return;
      continue;
    }
    const ssize_t length = read(watch, events.data(), events.size());
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const std::string name = event->len > 0 ? event->name : "";
      const bool reached =
          when == moment::temporary_file
              ? (event->mask & IN_CREATE) && name.rfind("~KV", 0) == 0 && ++temporary_files == nth
              : (event->mask & IN_MOVED_TO) && name.ends_with(".png");
      if (reached) {
        kill(pid, signal_number);
        waitpid(pid, &status, 0);
        return;
      }
    }
  }
}

struct trial_counts {
  int interrupted_before = 0;  // ended by the signal, the earlier pictures in place
  int interrupted_after = 0;   // ended by the signal once every new picture was in place
  int finished = 0;            // ended with status 0
};

TEST(interrupted_preview, leaves_no_temporary_file_and_no_mixture_of_pictures) {
  const test_support::temporary_folder scratch("kvr_interrupted");
  const fs::path folder = scratch.path() / "pictures";
  test_support::write_file(scratch.path() / "EARLIER.KVR", many_menus('A'));
  test_support::write_file(scratch.path() / "NEWER.KVR", many_menus('B'));
  const pid_t first = start_preview(folder, scratch.path() / "EARLIER.KVR");
  ASSERT_GT(first, 0);
  int first_status = 0;
  ASSERT_EQ(waitpid(first, &first_status, 0), first);
  ASSERT_TRUE(WIFEXITED(first_status) && WEXITSTATUS(first_status) == 0);
  const pictures earlier = pictures_in(folder);
  const std::vector<std::string> picture_names = test_support::file_names(folder);
  ASSERT_EQ(picture_names.size(), static_cast<std::size_t>(picture_count));

  const char* runs_asked = std::getenv("KVR_INTERRUPT_RUNS");
  const int runs = runs_asked != nullptr ? std::atoi(runs_asked) : moments / 2 + 1;
  constexpr std::array<int, 3> signals = {SIGTERM, SIGINT, SIGHUP};
  trial_counts counts;
  int most_temporary_files_interrupted = 0;
  for (int run = 0; run < runs; ++run) {
    for (const auto& [name, bytes] : earlier) test_support::write_file(folder / name, bytes);
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    // Every other moment, then the ones between; a moment is the k-th
    // temporary file, k from 1 to one past the last, or the first rename.
    const int step = 2 * run % moments;
    const moment when = step <= picture_count ? moment::temporary_file : moment::first_rename;
    // Each round of moments starts at another signal, so that every moment
    // meets every signal.
    const int signal_number = signals[(run + run / moments) % signals.size()];
    const pid_t pid = start_preview(folder, scratch.path() / "NEWER.KVR");
    ASSERT_GT(pid, 0);
    int status = 0;
    signal_at(watch, pid, when, step + 1, signal_number, status);
    close(watch);
    const pictures after = pictures_in(folder);
    const std::string what = "run " + std::to_string(run) + ", signal " +
                             std::to_string(signal_number) + ", moment " + std::to_string(step);
    ASSERT_EQ(test_support::file_names(folder), picture_names)
        << what << ": a temporary file left, or a picture missing";

    const bool all_earlier = after == earlier;
    bool all_newer = true;
    for (const auto& [name, bytes] : after) all_newer = all_newer && bytes != earlier.at(name);
    ASSERT_TRUE(all_earlier || all_newer) << what << ": earlier and new pictures mixed";
    if (WIFEXITED(status)) {  // the run ended before the signal reached it
      EXPECT_EQ(WEXITSTATUS(status), 0) << what;
      EXPECT_TRUE(all_newer) << what;
      ++counts.finished;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << what;
      if (all_earlier) {
        ++counts.interrupted_before;
        if (when == moment::temporary_file) {
          most_temporary_files_interrupted = std::max(most_temporary_files_interrupted, step + 1);
        }
      } else {
        ++counts.interrupted_after;
      }
    }
  }
  std::cout << runs << " runs: " << counts.interrupted_before
            << " interrupted with the earlier pictures in place (up to "
            << most_temporary_files_interrupted << " temporary files made), "
            << counts.interrupted_after << " interrupted once the new pictures were in place, "
            << counts.finished << " finished\n";
  if (runs > moments / 2) {
    EXPECT_GT(most_temporary_files_interrupted, 8)
        << "no run was interrupted with more than eight temporary files made";
  }
}

}  // namespace
}  // namespace kvr
