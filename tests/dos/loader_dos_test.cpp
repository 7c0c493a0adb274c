#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/dos/dosbox_run.h"
#include "tests/support/files.h"
#include "tests/support/loader_test_support.h"
#include "tests/support/temporary_folder.h"

namespace kvr {
namespace {

using namespace loader_text;

namespace fs = std::filesystem;

// A menu program made of the assembled loader and a hand-made image, run
// under DOS after the stand-in resident driver. After the menu program,
// "STANDIN /w" writes the stand-in's menu segment to MENUSEG.BIN, so that
// the test sees what the driver would find there.
class loader_under_dos : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy_file(KVR_STANDIN_DRIVER, drive_c / "STANDIN.COM"); }

  // The bytes that the loader copies behind the image into the save area are
  // whatever follows the image in memory: here, `behind` bytes of 0xAA that
  // the file carries after the image.
  void write_menu_program(const std::vector<std::uint8_t>& image, std::size_t behind = 0) {
    test_support::write_file(drive_c / "MENU.COM", test_support::read_file(KVR_LOADER_BIN) +
                                                       std::string(image.begin(), image.end()) +
                                                       std::string(behind, '\xAA'));
  }

  // `driver_command` installs the stand-in, or is empty for a DOS without it.
  void run(const std::string& driver_command) {
    std::vector<std::string> commands;
    if (!driver_command.empty()) commands.push_back(driver_command);
    commands.push_back("MENU.COM > OUT.TXT");
    for (const std::string& command : errorlevel_commands("LEVEL.TXT")) {
      commands.push_back(command);
    }
    commands.push_back("STANDIN.COM /w > DUMP.TXT");
    const dosbox_outcome outcome = run_in_dosbox(drive_c, commands);
    ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;
  }

  std::string printed() const { return test_support::read_file(drive_c / "OUT.TXT"); }
  int errorlevel() const { return read_errorlevel(drive_c / "LEVEL.TXT"); }
  std::string menu_segment() const { return test_support::read_file(drive_c / "MENUSEG.BIN"); }

  // The stand-in's initial image is all zeros but its marker and version.
  void expect_initial_menu_segment(std::size_t space, std::uint16_t version) const {
    std::string expected(space, '\0');
    expected.replace(0, 4,
                     {'\xF1', '\xF1', static_cast<char>(version), static_cast<char>(version >> 8)});
    EXPECT_TRUE(menu_segment() == expected) << "the driver's image was changed";
  }

  test_support::temporary_folder folder{"kvr_loader_dos"};
  const fs::path& drive_c = folder.path();
};

bool starts_with_image(const std::string& bytes, const std::vector<std::uint8_t>& image) {
  return bytes.size() >= image.size() &&
         std::equal(image.begin(), image.end(), bytes.begin(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

TEST_F(loader_under_dos, installs_the_image_when_the_space_is_exactly_enough) {
  const auto image = make_test_image(
      {.max_menu_cells = 75, .total_size = 480, .comment_lines = {"Menus under DOS", "ready"}});
  ASSERT_EQ(image.size(), 330u);
  write_menu_program(image, 300);

  run("STANDIN.COM /o:4 /m:630");

  EXPECT_EQ(printed(), banner + empty_line + figure(630, optional_line) +
                           figure(480, standard_line) + figure(630, menu_space_line) +
                           "Menus under DOS\r\nready\r\n");
  EXPECT_EQ(errorlevel(), 0);
  const std::string menu = menu_segment();
  ASSERT_EQ(menu.size(), 630u);
  EXPECT_TRUE(starts_with_image(menu, image));
  EXPECT_EQ(menu.substr(330, 150), std::string(150, '\xAA')) << "the save area was not copied";
  EXPECT_EQ(menu.substr(480), std::string(150, '\0')) << "bytes beyond total_size were written";
}

TEST_F(loader_under_dos, asks_the_driver_to_reattach_when_its_vector_is_not_hooked) {
  const auto image = make_test_image({});
  write_menu_program(image);

  run("STANDIN.COM /u");

  EXPECT_EQ(printed(), banner + empty_line + figure(480, standard_line) +
                           figure(4096, menu_space_line) + "\r\n");
  EXPECT_EQ(errorlevel(), 0);
  EXPECT_TRUE(starts_with_image(menu_segment(), image));
}

TEST_F(loader_under_dos, refuses_an_image_of_another_version) {
  write_menu_program(make_test_image({.version = 0x0203}));

  run("STANDIN.COM /v:516");

  EXPECT_EQ(printed(), banner + version_mismatch);
  EXPECT_EQ(errorlevel(), 1);
  expect_initial_menu_segment(4096, 0x0204);
}

TEST_F(loader_under_dos, refuses_when_the_menu_space_is_one_byte_short) {
  write_menu_program(make_test_image({.total_size = 480}));

  run("STANDIN.COM /m:479");

  EXPECT_EQ(printed(), banner + empty_line + figure(480, standard_line) +
                           figure(479, menu_space_line) + figure(480, m_option_line) +
                           space_exceeded);
  EXPECT_EQ(errorlevel(), 1);
  expect_initial_menu_segment(479, 0x0203);
}

TEST_F(loader_under_dos, says_so_when_no_driver_is_resident) {
  write_menu_program(make_test_image({}));

  run("");

  EXPECT_EQ(printed(), banner + not_found);
  EXPECT_EQ(errorlevel(), 1);
}

}  // namespace
}  // namespace kvr
