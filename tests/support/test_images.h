#pragma once

// Test support: floppy images judged by the tools of the field rather than by the code under
// test. mtools reads and writes their files as DOS would, fsck.fat checks their file system.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_process.h"

namespace test_support {

// The environment every mtools program runs in: the user's mtools configuration and locale stay
// out of it, and names are plain 8.3 names.
std::vector<std::string> mtools_environment();

// Runs an mtools program with "-i IMAGE" before the arguments.
child_run run_mtools(const std::string& program, const std::filesystem::path& image,
                     std::vector<std::string> arguments, std::string_view input = {});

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

// A file's bytes as mtools' own mtype gives them ("SUB/NAME.EXT" in a folder).
std::string mtype(const std::filesystem::path& image, const std::string& name);
// Puts a file on the image with mcopy.
void mcopy_in(const std::filesystem::path& image, const std::string& name,
              const std::string& bytes);
// The names in a folder of the image ("" for the root) as mdir lists them, folders too.
std::vector<std::string> mdir_names(const std::filesystem::path& image,
                                    const std::string& folder = "");

// Writes an image held in memory to a file, for the tools above to read.
void write_image(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_image(const std::filesystem::path& path);

}  // namespace test_support
