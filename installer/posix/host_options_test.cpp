/*
 * Checks how a host command line is split into options and DOS words. Each test hands a list of
 * strings to parse_host_options and looks at the host_options that comes back, so no state passes
 * from one test to the next. What --drive accepts depends on what the path leads to, so the tests
 * that map drives successfully first make temporary folders or image files. Errors are matched by
 * part of their text, which leaves the rest of a message free to change.
 */
#include "installer/posix/host_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "installer/posix/empty_disk_image.h"
#include "tests/support/test_disks.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(host_options, map_drives_before_the_dos_words) {
  test_support::temporary_folder b;
  test_support::temporary_folder c;
  // Covers both forms of an option, the value as the next argument and the value after an equals
  // sign, and a lower-case letter: "b=" must come back under 'B'. The first word, "lotus", ends
  // the options, so "-m" and "C:" go through as they stand.
  const std::vector<std::string> arguments{
      "--drive", "b=" + b.path().string(), "--drive=C=" + c.path().string(), "lotus", "-m", "C:"};

  const host_options options = parse_host_options(arguments);

  EXPECT_EQ(options.error, "");
  EXPECT_EQ(options.drives.at('B'), b.path());
  EXPECT_EQ(options.drives.at('C'), c.path());
  EXPECT_THAT(options.words, ElementsAre("lotus", "-m", "C:"));
}

TEST(host_options, map_disk_images_also_to_drive_a_and_take_the_new_disk_size) {
  test_support::temporary_folder root;
  const fs::path release = root.path() / "RELEASE.IMG";
  const fs::path b = root.path() / "B.IMG";
  std::string problem;
  // The images have to exist before the parse: --drive takes folders and images alike, and what
  // the path leads to decides which map gets it.
  ASSERT_TRUE(make_empty_disk_image(release, 1440, problem)) << problem;
  ASSERT_TRUE(make_empty_disk_image(b, 360, problem)) << problem;

  const host_options mapped = parse_host_options(std::vector<std::string>{
      "--drive", "a=" + release.string(), "--drive=B=" + b.string(), "LOTUS"});
  EXPECT_EQ(mapped.error, "");
  EXPECT_EQ(mapped.images.at('A'), release);
  EXPECT_EQ(mapped.images.at('B'), b);
  EXPECT_TRUE(mapped.drives.empty());

  // The size is optional: without one, 1440 stands. The last row shows that an option may follow
  // the size, so "--port" is not taken for a word.
  const struct {
    std::vector<std::string> arguments;
    std::uint32_t kilobytes;
  } sizes[] = {{{"--new-disk", "N.IMG"}, 1440},
               {{"--new-disk", "N.IMG", "360"}, 360},
               {{"--new-disk", "N.IMG", "1200", "--port", "COM1=none"}, 1200}};
  for (const auto& row : sizes) {
    const host_options options = parse_host_options(row.arguments);
    EXPECT_EQ(options.error, "");
    EXPECT_EQ(options.new_disk, "N.IMG");
    EXPECT_EQ(options.new_disk_kilobytes, row.kilobytes);
  }
}

TEST(host_options, say_what_is_wrong) {
  test_support::temporary_folder b;
  const std::string folder = b.path().string();
  std::string problem;
  ASSERT_TRUE(make_empty_disk_image(b.path() / "B.IMG", 360, problem)) << problem;
  const std::string image = (b.path() / "B.IMG").string();
  // Some rows only make sense beside others. Drive A is refused for a folder, though the test
  // above maps it to an image. A letter counts as mapped twice across folders and images together,
  // and regardless of case, as do port names. A size must be one of the listed figures with
  // nothing around it, so "720k" fails although 720 is accepted.
  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"--drive"}, "option '--drive' requires an argument"},
      {{"--drive", folder}, "needs a letter and a folder"},
      {{"--drive", "1=" + folder}, "needs a letter and a folder"},
      {{"--drive", "A=" + folder}, "default drive"},
      {{"--drive", "B=" + folder, "--drive", "b=" + folder}, "mapped twice"},
      {{"--drive", "B=" + folder + "/missing"}, "no such folder"},
      {{"--drive", "B=" + image, "--drive", "B=" + folder}, "mapped twice"},
      {{"--new-disk"}, "option '--new-disk' requires an argument"},
      {{"--new-disk", "N.IMG", "1000"}, "'1000' is not a floppy size; the sizes are 160, 180"},
      {{"--new-disk", "N.IMG", "720k"}, "'720k' is not a floppy size"},
      {{"--new-disk", "N.IMG", "-1"}, "'-1' is not a floppy size"},
      {{"--new-disk", "N.IMG", "360", "LOTUS"}, "--new-disk takes an image file name and a size"},
      {{"--new-disk", "N.IMG", "--drive", "B=" + folder}, "--new-disk takes an image"},
      {{"--mouse", "COM1=/dev/ttyS0"}, "unrecognized option '--mouse'"},
      {{"--help=me"}, "option '--help' doesn't allow an argument"},
      {{"--port"}, "option '--port' requires an argument"},
      {{"--port", "COM3=/dev/ttyS2"}, "needs COM1, COM2 or COMD"},
      {{"--port", "COM1"}, "needs COM1, COM2 or COMD"},
      {{"--port", "COM1="}, "needs COM1, COM2 or COMD"},
      {{"--port", "com2=/dev/a", "--port=COM2=/dev/b"}, "port COM2 is mapped twice"},
      {{"LOTUS", "--drive", "B=" + folder}, "--drive must come before"},
  };
  for (const auto& row : cases) {
    EXPECT_THAT(parse_host_options(row.arguments).error, HasSubstr(row.error)) << row.error;
  }
}

// Breaking GNU's rules for options is a usage error (exit status 2); a value
// that the option cannot use is a failure like any other.
TEST(host_options, tell_usage_errors_from_unusable_values) {
  // The fourth row holds a valid port mapping and is still a usage error, because it comes after a
  // DOS word. In the last row the option is well formed and only its folder is missing.
  const struct {
    std::vector<std::string> arguments;
    bool usage_error;
  } cases[] = {
      {{"--x"}, true},
      {{"--drive"}, true},
      {{"--version=1"}, true},
      {{"LOTUS", "--port", "COM1=none"}, true},
      {{"--drive", "B=/nonexistent/folder"}, false},
  };
  for (const auto& row : cases) {
    const host_options options = parse_host_options(row.arguments);
    // Both kinds must carry a message; usage_error sorts errors and does not replace the text.
    EXPECT_NE(options.error, "") << row.arguments[0];
    EXPECT_EQ(options.usage_error, row.usage_error) << options.error;
  }
}

TEST(host_options, new_disk_takes_its_image_after_an_equals_sign_too) {
  const host_options options =
      parse_host_options(std::vector<std::string>{"--new-disk=N.IMG", "720"});
  EXPECT_EQ(options.error, "");
  EXPECT_EQ(options.new_disk, "N.IMG");
  EXPECT_EQ(options.new_disk_kilobytes, 720u);
  // The size must be consumed with the option; left among the words, "720" would reach the
  // installer as a DOS argument.
  EXPECT_TRUE(options.words.empty());
}

TEST(host_options, map_ports_to_serial_devices_or_to_none) {
  const std::vector<std::string> arguments{"--port", "comd=/dev/pts/7", "--port=COM1=none", "PE"};

  const host_options options = parse_host_options(arguments);

  EXPECT_EQ(options.error, "");
  // The order is COM1, COM2, COMD, whatever the order on the command line. "none" turns into an
  // empty device, and COM2, which is not named here, keeps its default.
  EXPECT_THAT(options.ports, ElementsAre("", "/dev/ttyS1", "/dev/pts/7"));
  EXPECT_THAT(parse_host_options(std::vector<std::string>{"PE"}).ports,
              ElementsAre("/dev/ttyS0", "/dev/ttyS1", ""));
}

TEST(host_options, a_double_dash_ends_them_and_dos_switches_are_words) {
  const std::vector<std::string> arguments{"--help", "--", "--version", "-2", "/D"};

  const host_options options = parse_host_options(arguments);

  EXPECT_TRUE(options.help);
  EXPECT_FALSE(options.version);
  // The "--" itself is dropped, and what follows stays a word even when it is spelled like an
  // option, so version stays false above.
  EXPECT_THAT(options.words, ElementsAre("--version", "-2", "/D"));
  EXPECT_THAT(usage_text(), HasSubstr("--drive X=FOLDER"));
}

// "-h" and "/?" are no DOS switches of the installer: they ask for the help,
// before anything else is read or asked.
TEST(host_options, dash_h_and_slash_question_mark_ask_for_the_help) {
  // The help may come after a DOS word, where an option such as --drive would be an error. The
  // last row maps B to "x", which the test never makes, and still expects no error.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-h"}, {"/?"}, {"LOTUS", "/?"}, {"--drive", "B=x", "-h"}}) {
    const host_options options = parse_host_options(arguments);
    EXPECT_TRUE(options.help) << arguments.back();
    EXPECT_EQ(options.error, "");
  }
  // After "--" even "-h" is an ordinary word.
  EXPECT_FALSE(parse_host_options(std::vector<std::string>{"--", "-h"}).help);
}

}  // namespace
}  // namespace install
