#include "compiler/image_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "compiler/driver.h"
#include "tests/support/environment_variable.h"
#include "tests/support/files.h"
#include "tests/support/temporary_folder.h"

namespace kvr {
namespace {

namespace fs = std::filesystem;

// `output` and `errors` hold the texts of the latest run() alone, so a test checks them before its
// next call.
class image_commands : public testing::Test {
 protected:
  // A source that does not compile fails here, and the test body is then skipped.
  void SetUp() override {
    write("MENU.KVR", "b: button (keys ('x')) mouse (left (b)) comment ('hi')\n");
    std::istringstream in;
    std::ostringstream out;
    ASSERT_EQ(run_kvr(std::vector<std::string>{path("MENU.KVR")}, in, out), exit_generated);
  }
  std::string path(const std::string& name) const { return (folder_.path() / name).string(); }
  void write(const std::string& name, const std::string& text) const {
    test_support::write_file(folder_.path() / name, text);
  }
  std::string read(const std::string& name) const {
    return test_support::read_file(folder_.path() / name);
  }
  // Puts the command in front of its arguments, as a user would type them, and gives standard
  // output and the error stream separate strings so that tests can tell them apart.
  int run(std::string command, std::vector<std::string> args) {
    args.insert(args.begin(), std::move(command));
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_kvr(args, in, out, err);
    output = out.str();
    errors = err.str();
    return status;
  }
  int decompile(std::vector<std::string> args) { return run("--decompile", std::move(args)); }
  int dump(std::vector<std::string> args) { return run("--dump", std::move(args)); }

  test_support::temporary_folder folder_;
  std::string output;
  std::string errors;
};

TEST_F(image_commands, decompiles_into_a_file_that_compiles_back) {
  ASSERT_EQ(decompile({path("MENU.COM"), "-o", path("BACK.KVR")}), exit_generated) << errors;
  EXPECT_EQ(output, "");
  // The label b comes back as button1, and the button is written before the mouse statement that
  // refers to it.
  EXPECT_EQ(read("BACK.KVR"),
            "; Menu source recovered by kvr --decompile from MENU.COM\n"
            "comment (\"hi\")\n"
            "\n"
            "button1: button (keys (\"x\"))\n"
            "\n"
            "mouse (left (button1))\n");
  std::istringstream in;
  std::ostringstream out;
  ASSERT_EQ(run_kvr(std::vector<std::string>{path("BACK.KVR")}, in, out), exit_generated);
  // BACK.COM takes its name from BACK.KVR, so compiling again does not overwrite the MENU.COM it
  // is compared with.
  EXPECT_EQ(read("BACK.COM"), read("MENU.COM"));

  // Without -o the same source goes to standard output, with no other text around it.
  ASSERT_EQ(decompile({path("MENU.COM")}), exit_generated);
  EXPECT_EQ(output, read("BACK.KVR"));
}

// A program whose texts use every byte that quoted text can hold comes back
// from a UTF-8 source byte for byte, and only when that source is read as UTF-8.
TEST_F(image_commands, decompiles_to_utf8_and_compiles_back_exactly) {
  std::string all_bytes;
  for (int byte = 1; byte < 256; ++byte) {
    // Leaves out the line feed, 1Ah (the DOS end-of-file character) and the quote that delimits
    // the items. That leaves 252 of the 255 bytes, which in pieces of 20 make 13 items, the last
    // of 12 bytes.
    if (byte != '\n' && byte != 0x1A && byte != '\'') all_bytes.push_back(static_cast<char>(byte));
  }
  std::string source = "b: button (menu (m)) mouse (left (b))\nm: menu (\n";
  // Short items, so that read as code page 437 their UTF-8 still fits a menu.
  for (std::size_t i = 0; i < all_bytes.size(); i += 20) {
    source += "item ('" + all_bytes.substr(i, 20) + "')\n";
  }
  write("ALL.KVR", source + ")\n");
  std::istringstream in;
  std::ostringstream out;
  ASSERT_EQ(run_kvr(std::vector<std::string>{path("ALL.KVR")}, in, out), exit_generated)
      << out.str();

  ASSERT_EQ(decompile({"--charset=utf-8", path("ALL.COM"), "-o", path("UTF8.KVR")}), exit_generated)
      << errors;
  // With three smaller bytes left out, 82h and 83h stand at indexes 126 and 127, both within the
  // seventh item (120 to 139), so their characters appear side by side.
  EXPECT_NE(read("UTF8.KVR").find("\u00e9\u00e2"), std::string::npos) << "82h 83h as UTF-8";
  ASSERT_EQ(run_kvr(std::vector<std::string>{"--charset", "utf-8", path("UTF8.KVR")}, in, out),
            exit_generated);
  // Must be compared before the next compilation, which writes UTF8.COM again.
  EXPECT_EQ(read("UTF8.COM"), read("ALL.COM"));
  // The same source without the option: each UTF-8 sequence is now taken as several characters, so
  // the program has to differ.
  ASSERT_EQ(run_kvr(std::vector<std::string>{path("UTF8.KVR")}, in, out), exit_generated);
  EXPECT_NE(read("UTF8.COM"), read("ALL.COM")) << "read as code page 437, the texts differ";
}

// Each failing command must report its exact message, print nothing on standard output and change
// no file. The contents kept at the start are compared at the end, after all the failures have
// run.
TEST_F(image_commands, failures_leave_every_file_as_it_was) {
  const std::string program = read("MENU.COM");
  write("OLD.KVR", "older");
  struct failure {
    std::vector<std::string> args;
    std::string message;
  };
  // These 18 bytes end long before the loader would, which is why the message below gives 0x0012
  // (18) as the place of the truncation.
  write("TEXT.COM", "not a menu program");
  std::string hand_made = program;
  // 1392 skips the loader, so this is byte 14h of the image's header, and the message below gives
  // the offset within the image, 0x0014, not within the file.
  hand_made[1392 + 0x14] = 2;  // enable_beep 2: no statement writes that
  write("HAND.COM", hand_made);
  const failure cases[] = {
      {{path("MENU.COM"), "-o", path("MENU.COM")},
       "kvr: " + path("MENU.COM") + " is the menu program itself; choose another output.\n"},
      {{path("TEXT.COM"), "-o", path("OLD.KVR")},
       "kvr: " + path("TEXT.COM") +
           " is not a menu program: at 0x0012, truncated: a menu program is a 1392-byte loader "
           "followed by an image.\n"},
      {{path("HAND.COM"), "-o", path("OLD.KVR")},
       "kvr: no menu source gives " + path("HAND.COM") +
           ": the header word enable_beep at 0x0014 is neither 0 nor 1.\n"},
      {{path("NONE.COM")},
       "kvr: " + path("NONE.COM") + " cannot be opened: No such file or directory\n"},
      {{path("MENU.COM"), "-o", folder_.path().string()},
       "kvr: " + folder_.path().string() + " cannot be written: it is a folder\n"},
      {{path("MENU.COM"), "-o", path("none/OUT.KVR")},
       "kvr: " + path("none/OUT.KVR") + " cannot be created: No such file or directory\n"},
  };
  for (const failure& f : cases) {
    EXPECT_EQ(decompile(f.args), exit_not_generated);
    EXPECT_EQ(errors, f.message);
    EXPECT_EQ(output, "");
  }
  for (const std::vector<std::string>& unusable :
       {std::vector<std::string>{path("MENU.COM"), "-o"}, {}, {path("MENU.COM"), "-l"}}) {
    EXPECT_EQ(decompile(unusable), exit_usage);
    EXPECT_TRUE(errors.ends_with("\nTry 'kvr --help' for more information.\n")) << errors;
    EXPECT_EQ(output, "");
  }
  EXPECT_EQ(read("MENU.COM"), program);
  EXPECT_EQ(read("OLD.KVR"), "older");
  // MENU.KVR, MENU.COM, OLD.KVR, TEXT.COM, HAND.COM: no temporary file is left.
  EXPECT_EQ(test_support::file_names(folder_.path()).size(), 5u);
}

// The compiler's command line hands both options on, with no banner.
TEST_F(image_commands, command_line_reaches_both) {
  std::istringstream in;
  std::ostringstream out;
  EXPECT_EQ(run_kvr(std::vector<std::string>{"--dump", path("MENU.COM")}, in, out), exit_generated);
  // rfind with position 0 matches at the very start only, so a banner before the listing would
  // fail this.
  EXPECT_EQ(out.str().rfind("0x0000 header, 62 bytes\n", 0), 0u) << out.str();
  std::ostringstream source;
  EXPECT_EQ(run_kvr(std::vector<std::string>{"--decompile", path("MENU.COM")}, in, source),
            exit_generated);
  ASSERT_EQ(decompile({path("MENU.COM")}), exit_generated);
  EXPECT_EQ(source.str(), output);
}

TEST_F(image_commands, dumps_menu_programs_only) {
  ASSERT_EQ(dump({path("MENU.COM")}), exit_generated);
  // The header's 62 bytes are 3Eh, so the first action block follows it directly at 0x003E.
  EXPECT_NE(output.find("0x003E button1: action block, 1 action\n  keys 0x0042 keys1\n"),
            std::string::npos)
      << output;
  // Longer than the 1392-byte loader, so the file is not refused as truncated. The reader gets as
  // far as the marker expected at 0x0570 (1392) and finds two x characters, 78h each.
  write("TEXT.COM", std::string(2000, 'x'));
  EXPECT_EQ(dump({path("TEXT.COM")}), exit_not_generated);
  EXPECT_EQ(errors, "kvr: " + path("TEXT.COM") +
                        " is not a menu program: at 0x0570, expected the image marker F1F1, "
                        "found 0x7878.\n");
  EXPECT_EQ(dump({}), exit_usage);
  EXPECT_EQ(errors, "kvr: --dump needs a FILE\nTry 'kvr --help' for more information.\n");
}

// The menu boxes follow the locale's character set, as --preview's screens do.
TEST_F(image_commands, dump_draws_menus_in_the_locales_characters) {
  // 82h is é in code page 437: the UTF-8 locale below shows it as such, while the C locale,
  // limited to ASCII, shows a question mark and draws the box with +, - and |.
  write("BOX.KVR", "b: button (menu (m)) mouse (left (b))\nm: menu (item ('Caf\x82'))\n");
  std::istringstream in;
  std::ostringstream out;
  ASSERT_EQ(run_kvr(std::vector<std::string>{path("BOX.KVR")}, in, out), exit_generated);
  struct locale_case {
    const char* lc_all;
    const char* top_line;
    const char* item_line;
  };
  const locale_case cases[] = {
      {"C.UTF-8", "\n    ┌─────────────┐\n", "\n    │    Café     │\n"},
      {"C", "\n    +-------------+\n", "\n    |    Caf?     |\n"},
  };
  for (const locale_case& c : cases) {
    const test_support::environment_variable locale("LC_ALL", c.lc_all);
    ASSERT_EQ(dump({path("BOX.COM")}), exit_generated) << errors;
    EXPECT_NE(output.find(c.top_line), std::string::npos) << c.lc_all << "\n" << output;
    EXPECT_NE(output.find(c.item_line), std::string::npos) << c.lc_all << "\n" << output;
  }
}

}  // namespace
}  // namespace kvr
