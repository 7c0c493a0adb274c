#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kvr {

struct dosbox_outcome {
  bool finished = false;  // DOSBox ran the commands and exited within the time limit
  std::string problem;    // why not, when it did not
  std::string log;        // what DOSBox itself printed
};

// Runs DOS commands in a headless DOSBox with `drive_c` mounted as C: and
// current, then ends DOSBox. The commands see only that folder; what they
// print is lost unless they redirect it into a file there. DOSBox's own
// configuration and home folder are temporary, so the user's are not read;
// `sections` adds to that configuration (a [serial] section, say).
dosbox_outcome run_in_dosbox(const std::filesystem::path& drive_c,
                             const std::vector<std::string>& commands,
                             std::chrono::seconds time_limit = std::chrono::seconds(60),
                             const std::string& sections = "");

// Commands that record the current errorlevel in `file`: 0 to `highest`,
// which stands for itself and every level above it.
std::vector<std::string> errorlevel_commands(const std::string& file, int highest = 1);

// The errorlevel that errorlevel_commands recorded, or -1 when there is none.
int read_errorlevel(const std::filesystem::path& path);

}  // namespace kvr
