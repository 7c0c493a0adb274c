#pragma once

// Test support for the end-to-end tests of the examples and the release
// folder: the examples' names, folders that clean up after themselves, runs
// of the built programs, and the facts read back from a menu program.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "image/image_format.h"
#include "tests/support/files.h"
#include "tests/support/shell_quoting.h"
#include "tests/support/temporary_folder.h"

namespace kvr::release_test {

// The menu programs that the installer's application table names, by alias:
// every one has an example source examples/<alias>.KVR.
inline constexpr std::array<std::string_view, 14> example_aliases = {
    "LOTUS", "MP80", "PE", "VC80",  "SC3",    "WRITE", "VW",
    "WS",    "WP",   "FC", "DBASE", "ACCESS", "FW",    "PLAIN"};

// The release-disk files that other makers supply.
inline constexpr std::array<std::string_view, 6> outside_files = {
    "DOZEZOR.COM", "PE.PRO", "PE.HLP", "PLAIN.COM", "V_KVRIBM.BIN", "V_KVRHGC.BIN"};

// The DOS programs of the release disk that the build made (KVR.EXE, INSTALL.EXE, the resident
// driver TALVORIN.COM): none when the build has no DOS toolchain.
std::vector<std::filesystem::path> dos_programs();

std::filesystem::path example_source(std::string_view alias);
// The menu program that the build compiled from the example.
std::filesystem::path built_menu_program(std::string_view alias);

using test_support::temporary_folder;

struct command_run {
  int status = -1;     // the exit status, -1 when the command did not end normally
  std::string output;  // standard output and standard error, interleaved
};

// Runs a shell command line with no keyboard.
command_run run_command(const std::string& command_line);
using test_support::shell_quoted;

// Small, recognisable contents for an outside file; `count` of them, in the
// order of outside_files, are written into the folder.
std::string standin_contents(std::string_view name);
void put_standin_files(const std::filesystem::path& folder, std::size_t count);

// Runs the script behind the `release` target as the target runs it, with
// the built menu programs and DOS programs, filling `release`. The outside files' folder goes
// to the script's -D option and `environment_folder` to the environment
// variable KVR_OUTSIDE_FILES; either may be empty.
command_run run_release_script(const std::string& outside_folder,
                               const std::string& environment_folder,
                               const std::filesystem::path& release);

// A floppy image read with mtools, apart from the user's mtools configuration.
command_run run_mtools(const std::string& command_line);
// The names of the files in the image's root folder, sorted; its volume label; a file's bytes.
std::vector<std::string> image_file_names(const std::filesystem::path& image);
std::string image_label(const std::filesystem::path& image);
std::string image_file(const std::filesystem::path& image, std::string_view name);
// fsck.fat -n on the image; status 0 when it is clean.
command_run check_image(const std::filesystem::path& image);

using test_support::file_names;
using test_support::read_file;
using test_support::write_file;

// The texts of the source's comment statements, in order, as a reader of
// the source sees them: doubled quotes made single, ";" comments ignored.
std::vector<std::string> comment_statements(const std::string& source);

// Facts of a menu program (loader + image) as the installer and the loader read them.
inline constexpr std::size_t loader_length = image_format::loader_length;
std::uint16_t program_word(const std::string& program, std::size_t file_offset);
std::uint16_t max_menu_cells(const std::string& program);
std::uint16_t total_size(const std::string& program);
// The comment block's lines, up to the "$" that ends the loader's printout.
std::vector<std::string> printed_comment_lines(const std::string& program);

}  // namespace kvr::release_test
