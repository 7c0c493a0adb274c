// A release folder made by the release script (with stand-ins for the
// outside files), and the host `install` run in batch mode from it for every
// application name, without graphics and with either graphics driver.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "tests/release/release_support.h"

namespace kvr::release_test {
namespace {

namespace fs = std::filesystem;

// The installer's applications: the name typed, the command alias (empty
// for none) and the release-disk files that the installation copies besides
// the menu program and the resident driver.
struct application {
  std::string_view name;
  std::string_view alias;
  std::vector<std::string_view> more_files;
};

// Several names lead to one alias: MULTIPLAN and MP80 both expect M_MP80.COM. A row with an empty
// alias expects neither a menu program nor a MOUSE.BAT.
const std::vector<application>& applications() {
  static const std::vector<application> table = {
      {"LOTUS", "LOTUS", {}},
      {"MULTIPLAN", "MP80", {}},
      {"MP80", "MP80", {}},
      {"PE", "PE", {"PE.PRO", "PE.HLP"}},
      {"VISICALC", "VC80", {}},
      {"VC80", "VC80", {}},
      {"SUPERCALC", "SC3", {}},
      {"SC3", "SC3", {}},
      {"WRITE", "WRITE", {}},
      {"VW", "VW", {}},
      {"WORDSTAR", "WS", {}},
      {"WS", "WS", {}},
      {"WP", "WP", {}},
      {"MICROSOFT", "", {"DOZEZOR.COM"}},
      {"DOZEZOR", "", {"DOZEZOR.COM"}},
      {"FC", "FC", {}},
      {"FLASHCALC", "FC", {}},
      {"DBASE", "DBASE", {}},
      {"SYMPHONY", "ACCESS", {}},
      {"ACCESS", "ACCESS", {}},
      {"FRAMEWORK", "FW", {}},
      {"FW", "FW", {}},
      {"PLAIN", "PLAIN", {"PLAIN.COM"}},
  };
  return table;
}

// How the graphics questions are answered, and what follows from it.
struct graphics {
  // Becomes part of the test's name, and mouse_bat() compares it with "hercules", so renaming that
  // row changes the line expected for FW.
  std::string_view name;
  std::string answers;       // typed at the two questions; end of input means No
  std::string_view driver;   // the graphics driver file, empty for none
  // With 14 a cell takes 16 bytes, with 6 it takes 8; text adds nothing to the program's own size.
  int extra_bytes_per_cell;  // cell_bytes - 2
};

const std::vector<graphics>& graphics_choices() {
  // A Y to the first question takes the IBM driver; Hercules is reached by N to the first and Y to
  // the second.
  static const std::vector<graphics> choices = {
      {"text", "", "", 0},
      {"ibm", "Y\n", "V_KVRIBM.BIN", 14},
      {"hercules", "N\nY\n", "V_KVRHGC.BIN", 6},
  };
  return choices;
}

class installation : public ::testing::TestWithParam<std::tuple<application, graphics>> {
 protected:
  void SetUp() override {
    // With an empty path, release() and destination() would become relative and land in the
    // current directory.
    ASSERT_FALSE(outside.path().empty());
    ASSERT_FALSE(work.path().empty());
    put_standin_files(outside.path(), outside_files.size());
    const command_run made = run_release_script(outside.path().string(), "", release());
    ASSERT_EQ(made.status, 0) << made.output;
    // Made empty here, so that the list of names at the end of the test holds only what the
    // installer wrote.
    fs::create_directory(destination());
  }

  fs::path release() const { return work.path() / "release"; }
  fs::path destination() const { return work.path() / "destination"; }

  command_run install(std::string_view name, const std::string& answers) {
    write_file(work.path() / "answers", answers);
    return run_command(
        "cd " + shell_quoted(release().string()) + " && " + shell_quoted(KVR_INSTALL_PROGRAM) +
        " --drive B=" + shell_quoted(destination().string()) + " " + std::string(name) + " < " +
        shell_quoted((work.path() / "answers").string()));
  }

  temporary_folder outside;
  temporary_folder work;
};

// Builds the expected MOUSE.BAT from the built menu program itself, so the figure follows the
// program when its size or menus change.
std::string mouse_bat(const application& app, const graphics& choice) {
  const std::string program = read_file(built_menu_program(app.alias));
  // The sum is cut to a signed 16-bit number, so a large one is expected as negative: 20000 bytes
  // and 1000 cells at 14 extra bytes make 34000, written as -31536.
  const int figure = static_cast<std::int16_t>(total_size(program) + choice.extra_bytes_per_cell *
                                                                         max_menu_cells(program));
  std::string first = "TALVORIN /1 /m:" + std::to_string(figure);
  if (!choice.driver.empty()) first += " " + std::string(choice.driver);
  // The test is on the alias, so it holds for both FRAMEWORK and FW, but only with the Hercules
  // driver.
  if (choice.name == "hercules" && app.alias == "FW") first += " /v:0";
  // DOS puts the batch file's arguments in place of %1 and %2: MOUSE LOTUS runs M_LOTUS, then
  // LOTUS. The file ends in the DOS end-of-file character, with no line end before it.
  return first + "\r\nM_%1\r\n%1 %2\x1A";
}

TEST_P(installation, copies_the_files_and_writes_both_batch_files) {
  const auto& [app, choice] = GetParam();

  const command_run run = install(app.name, choice.answers);

  EXPECT_EQ(run.status, 0) << run.output;
  // The message repeats the name as typed, not the alias: SYMPHONY, not ACCESS.
  const std::string completed = "Installation of " + std::string(app.name) + " complete\n";
  EXPECT_TRUE(run.output.ends_with(completed)) << run.output;

  std::vector<std::string> copied;
  if (!app.alias.empty()) copied = {"M_" + std::string(app.alias) + ".COM", "TALVORIN.COM"};
  for (std::string_view name : app.more_files) copied.emplace_back(name);
  // The graphics driver is expected even for an application without an alias, although no
  // MOUSE.BAT is there to name it.
  if (!choice.driver.empty()) copied.emplace_back(choice.driver);
  for (const std::string& name : copied) {
    EXPECT_EQ(read_file(destination() / name), read_file(release() / name)) << name;
  }

  std::vector<std::string> expected_names = copied;
  expected_names.push_back("AUTOEXEC.BAT");
  // The alias goes into the batch file, so an installation of SYMPHONY ends with MOUSE ACCESS.
  const std::string autoexec_last =
      app.alias.empty() ? "DOZEZOR /1" : "MOUSE " + std::string(app.alias);
  EXPECT_EQ(read_file(destination() / "AUTOEXEC.BAT"), "DATE\r\nTIME\r\n" + autoexec_last + "\x1A");
  if (!app.alias.empty()) {
    expected_names.push_back("MOUSE.BAT");
    EXPECT_EQ(read_file(destination() / "MOUSE.BAT"), mouse_bat(app, choice));
  }
  // The names were gathered in order of kind, so they are sorted before the whole lists are
  // compared; a file too many fails just as a missing one does.
  std::sort(expected_names.begin(), expected_names.end());
  EXPECT_EQ(file_names(destination()), expected_names);
}

// Every application meets every graphics choice: 23 rows by 3 make 69 tests, each with its own
// release and destination.
INSTANTIATE_TEST_SUITE_P(every_application, installation,
                         ::testing::Combine(::testing::ValuesIn(applications()),
                                            ::testing::ValuesIn(graphics_choices())),
                         [](const auto& info) {
                           // GoogleTest wants unique names of letters, digits and underscores,
                           // which gives for example LOTUS_text; a new row must keep to that.
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::string(std::get<1>(info.param).name);
                         });

}  // namespace
}  // namespace kvr::release_test
