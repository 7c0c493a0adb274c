// Menu programs written by the compiler, run under DOS after the stand-in
// resident driver.
#include <gtest/gtest.h>

#include <filesystem>

#include "image/image_format.h"
#include "image/loader.h"
#include "image/program_limits.h"
#include "tests/dos/dosbox_run.h"
#include "tests/support/files.h"
#include "tests/support/loader_test_support.h"
#include "tests/support/sized_menu_source.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

namespace fs = std::filesystem;
using namespace loader_text;

// The texts of the two comments are printed when the compiled program installs, in this order; the
// first test expects them word for word.
constexpr const char* menu_source = R"(
comment ('Spreadsheet menus installed')
comment ('Right button: main menu')
main: menu (title('Main') footer('Esc leaves')
            item('Save', keys('/fs' [enter]))
            item('Go to', keys([f5])))
arrows: cursor (up([up]) down([down]) left([left]) right([right]))
open: button (menu(main))
mouse (cursor(arrows) right(open))
)";

class compiled_program_under_dos : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(KVR_STANDIN_DRIVER, drive_c / "STANDIN.COM");
    compile(menu_source);
  }

  // Replaces MENU.COM and the three fields that describe it, so a test may compile a source of its
  // own after SetUp. A failed assertion leaves only this function: the caller goes on with the
  // fields as they were.
  void compile(const std::string& source) {
    test_compilation compiled(source);
    ASSERT_TRUE(compiled.generated()) << compiled.output();
    program = compiled.program();
    // The program is the loader's loader_length bytes followed by the image; only the image is
    // expected in the driver's segment.
    image.assign(program.begin() + loader_length, program.end());
    total_size = compiled.generated_size();
    test_support::write_file(drive_c / "MENU.COM", std::string(program.begin(), program.end()));
  }

  void run(const std::string& driver_command) {
    // The order matters: the driver has to be resident before MENU.COM looks for it, and the
    // errorlevel is recorded before STANDIN.COM runs again and sets its own.
    std::vector<std::string> commands = {driver_command, "MENU.COM > OUT.TXT"};
    for (const std::string& command : errorlevel_commands("LEVEL.TXT")) commands.push_back(command);
    commands.push_back("STANDIN.COM /w > DUMP.TXT");
    const dosbox_outcome outcome = run_in_dosbox(drive_c, commands);
    ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;
  }
  std::string printed() const { return test_support::read_file(drive_c / "OUT.TXT"); }
  std::string menu_segment() const { return test_support::read_file(drive_c / "MENUSEG.BIN"); }

  test_support::temporary_folder folder{"kvr_program_dos"};
  // Initialised from folder, which therefore has to be declared first.
  const fs::path& drive_c = folder.path();
  std::vector<std::uint8_t> program;
  std::vector<std::uint8_t> image;
  std::uint32_t total_size = 0;
};

TEST_F(compiled_program_under_dos, installs_its_image_into_the_driver) {
  run("STANDIN.COM /m:4096");
  EXPECT_EQ(printed(), banner + empty_line + figure(total_size, standard_line) +
                           figure(4096, menu_space_line) +
                           "Spreadsheet menus installed\r\nRight button: main menu\r\n");
  EXPECT_EQ(read_errorlevel(drive_c / "LEVEL.TXT"), 0);
  const std::string segment = menu_segment();
  // The segment may be longer than the image, so only its beginning is compared.
  ASSERT_GE(segment.size(), image.size());
  EXPECT_EQ(segment.substr(0, image.size()), std::string(image.begin(), image.end()));
}

TEST_F(compiled_program_under_dos, leaves_a_driver_of_another_version_alone) {
  run("STANDIN.COM /v:516");
  EXPECT_EQ(printed(), banner + version_mismatch);
  EXPECT_EQ(read_errorlevel(drive_c / "LEVEL.TXT"), 1);
  const std::string segment = menu_segment();
  ASSERT_GE(segment.size(), 4u);
  // Version 516 is 0204h, stored low byte first as 04 02. These four bytes with nothing but zeros
  // after them show that the refused program copied no part of its image.
  EXPECT_EQ(segment.substr(0, 4), std::string("\xF1\xF1\x04\x02", 4));
  EXPECT_EQ(segment.find_first_not_of('\0', 4), std::string::npos);
}

// The stack that DOS gives a .COM program grows down from the top of its
// segment, towards the image's tail, where the comment block lies.
TEST_F(compiled_program_under_dos, the_largest_program_runs) {
  const auto largest = test_support::menu_source_of_image_length(program_limits::max_image_length);
  compile(largest.source);
  ASSERT_EQ(program.size(), program_limits::max_program_size);
  run("STANDIN.COM /m:65535");
  EXPECT_EQ(printed(), banner + empty_line + figure(total_size, standard_line) +
                           figure(65535, menu_space_line) + largest.printed_comments);
  EXPECT_EQ(read_errorlevel(drive_c / "LEVEL.TXT"), 0);
  const std::string segment = menu_segment();
  ASSERT_GE(segment.size(), image.size());
  EXPECT_TRUE(segment.substr(0, image.size()) == std::string(image.begin(), image.end()));

  // One byte over the limit is refused by the compiler itself, with a single error, so this half
  // needs no DOS run. It uses test_compilation directly because compile() asserts success.
  const auto one_more =
      test_support::menu_source_of_image_length(program_limits::max_image_length + 1);
  test_compilation refused(one_more.source);
  EXPECT_FALSE(refused.generated());
  EXPECT_EQ(refused.errors(), 1);
}

}  // namespace
}  // namespace kvr
