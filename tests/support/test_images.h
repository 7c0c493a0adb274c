#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "installer/posix/child_process_posix.h"

namespace test_support {

// Formats a new floppy image of `kilobytes` with mformat, as a user would make one.
void format_image(const std::filesystem::path& image, std::uint32_t kilobytes);

// Runs fsck.fat -n on the image: its report, and whether it found the file system clean.
struct check_report {
  bool clean = false;
  std::string text;
  std::uint32_t clusters = 0;  // the data clusters it counted, "used/total clusters"
  std::uint32_t used_clusters = 0;
};
check_report check_file_system(const std::filesystem::path& image);

// A file's bytes as mtools' own mtype gives them, without the module under test.
std::string mtype(const std::filesystem::path& image, const std::string& name);
// Puts a file on the image with mcopy.
void mcopy_in(const std::filesystem::path& image, const std::string& name,
              const std::string& bytes);

}  // namespace test_support
