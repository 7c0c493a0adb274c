/*
 * Runs argument lists through the host option parser and checks the fields it returns, including
 * the error text. Successful drive mappings point at temporary folders, because the parser accepts
 * a folder only if it exists. Each parse starts from a fresh result, so no case depends on
 * another.
 */
#include "installer/host_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/test_disks.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Covers both spellings of the option, with the value as its own argument and after an equals
// sign, and a lower-case letter that is stored under its upper-case key.
TEST(host_options, map_drives_before_the_dos_words) {
  test_support::temporary_folder b;
  test_support::temporary_folder c;
  const std::vector<std::string> arguments{
      "--drive", "b=" + b.path().string(), "--drive=C=" + c.path().string(), "lotus", "-m", "C:"};

  const host_options options = parse_host_options(arguments);

  EXPECT_EQ(options.error, "");
  // The parser stores absolute paths, so this equality needs the temporary folder to give its path
  // in absolute form too.
  EXPECT_EQ(options.drives.at('B'), b.path());
  EXPECT_EQ(options.drives.at('C'), c.path());
  EXPECT_THAT(options.words, ElementsAre("lotus", "-m", "C:"));
}

// Each row pairs an argument list with a fragment of the expected message, so the rest of the
// wording may change without breaking the test. In the row with "B=" and "b=" the folder is the
// same, which shows that the letter alone decides a clash. In the last row "LOTUS" ends the
// options, so the "--drive" after it is refused before its mapping is looked at.
TEST(host_options, say_what_is_wrong) {
  test_support::temporary_folder b;
  const std::string folder = b.path().string();
  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"--drive"}, "--drive needs"},
      {{"--drive", folder}, "needs a letter and a folder"},
      {{"--drive", "1=" + folder}, "needs a letter and a folder"},
      {{"--drive", "A=" + folder}, "default drive"},
      {{"--drive", "B=" + folder, "--drive", "b=" + folder}, "mapped twice"},
      {{"--drive", "B=" + folder + "/missing"}, "no such folder"},
      {{"--mouse", "COM1=/dev/ttyS0"}, "unknown option --mouse"},
      {{"--port"}, "--port needs"},
      {{"--port", "COM3=/dev/ttyS2"}, "needs COM1, COM2 or COMD"},
      {{"--port", "COM1"}, "needs COM1, COM2 or COMD"},
      {{"--port", "COM1="}, "needs COM1, COM2 or COMD"},
      {{"--port", "com2=/dev/a", "--port=COM2=/dev/b"}, "port COM2 is mapped twice"},
      {{"LOTUS", "--drive", "B=" + folder}, "--drive must come before"},
  };
  for (const auto& row : cases) {
    // The expected fragment is also printed on failure, to tell which row failed.
    EXPECT_THAT(parse_host_options(row.arguments).error, HasSubstr(row.error)) << row.error;
  }
}

TEST(host_options, map_ports_to_serial_devices_or_to_none) {
  const std::vector<std::string> arguments{"--port", "comd=/dev/pts/7", "--port=COM1=none", "PE"};

  const host_options options = parse_host_options(arguments);

  EXPECT_EQ(options.error, "");
  EXPECT_THAT(options.ports, ElementsAre("", "/dev/ttyS1", "/dev/pts/7"));
  EXPECT_THAT(parse_host_options(std::vector<std::string>{"PE"}).ports,
              ElementsAre("/dev/ttyS0", "/dev/ttyS1", ""));
}

// "--help" sets its flag without stopping the parse, and the separator itself is dropped. The
// "--version" behind it is therefore a plain word and leaves the version flag false.
TEST(host_options, a_double_dash_ends_them_and_dos_switches_are_words) {
  const std::vector<std::string> arguments{"--help", "--", "--version", "-2", "/D"};

  const host_options options = parse_host_options(arguments);

  EXPECT_TRUE(options.help);
  EXPECT_FALSE(options.version);
  EXPECT_THAT(options.words, ElementsAre("--version", "-2", "/D"));
  EXPECT_THAT(usage_text(), HasSubstr("--drive X=FOLDER"));
}

}  // namespace
}  // namespace install
