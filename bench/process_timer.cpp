// Runs a command again and again and prints how long one run takes and how
// much memory it holds at its peak: `kvr_process_timer RUNS COMMAND ARGS...`
// prints "MIN_US MEDIAN_US MAX_RSS_KB". The command's output goes to
// /dev/null; a run that fails ends the timing with status 1.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kvr_process_timer RUNS COMMAND ARGS...\n");
    return 2;
  }
  const int runs = std::stoi(argv[1]);
  std::vector<long long> times;
  long max_rss = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execv(argv[2], argv + 2);
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return 1;
    const auto end = std::chrono::steady_clock::now();
    // The menu compiler ends with 1 for sources with errors: that is a result too.
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) {
      std::fprintf(stderr, "kvr_process_timer: %s did not end normally\n", argv[2]);
      return 1;
    }
    times.push_back(std::chrono::duration_cast<std::chrono::microseconds>(end - start).count());
    max_rss = std::max(max_rss, usage.ru_maxrss);
  }
  std::sort(times.begin(), times.end());
  std::printf("%lld %lld %ld\n", times.front(), times[times.size() / 2], max_rss);
  return 0;
}
