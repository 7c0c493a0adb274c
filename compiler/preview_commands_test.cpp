#include "compiler/preview_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "compiler/compilation.h"
#include "compiler/driver.h"
#include "tests/support/files.h"
#include "tests/support/temporary_folder.h"

namespace kvr {
namespace {

namespace fs = std::filesystem;

// Two menus: one that the driver places, one in the lower right corner.
constexpr const char* two_menus_source =
    "c: cursor (up([up]))\n"
    "b: button (menu(m))\n"
    "mouse (cursor(c) left(b))\n"
    "m: menu (title('T') item('A') item('BB'))\n"
    "corner: menu (position(lowerright(79, 24)) item('Z', menu(m)))\n";

class preview_commands : public testing::Test {
 protected:
  std::string path(const std::string& name) const { return (folder_.path() / name).string(); }
  void write(const std::string& name, const std::string& bytes) const {
    test_support::write_file(folder_.path() / name, bytes);
  }
  std::string read(const std::string& name) const {
    return test_support::read_file(folder_.path() / name);
  }
  // The menu program of a source, as kvr would write it.
  std::string program_of(const std::string& source_text) const {
    std::istringstream source(source_text);
    std::ostringstream ignored;
    compilation run(source, ignored, {});
    EXPECT_TRUE(run.compile());
    return {run.program().begin(), run.program().end()};
  }
  int preview(std::vector<std::string> args) { return run("--preview", std::move(args)); }
  int preview_png(std::vector<std::string> args) { return run("--preview-png", std::move(args)); }

  std::string output, errors;

 private:
  int run(std::string command, std::vector<std::string> args) {
    args.insert(args.begin(), std::move(command));
    std::istringstream in;
    std::ostringstream out, err;
    const int status = run_kvr(args, in, out, err);
    output = out.str();
    errors = err.str();
    return status;
  }

  test_support::temporary_folder folder_{"kvr_preview"};
};

std::string screen_line(const std::string& output, std::size_t line) {
  std::istringstream lines(output);
  std::string text;
  for (std::size_t i = 0; i <= line; ++i) std::getline(lines, text);
  return text;
}

TEST_F(preview_commands, source_and_its_menu_program_show_the_same_screens) {
  write("TWO.KVR", two_menus_source);
  write("TWO.COM", program_of(two_menus_source));
  ASSERT_EQ(preview({path("TWO.KVR")}), 0) << output << errors;
  const std::string from_source = output;
  ASSERT_EQ(preview({path("TWO.COM")}), 0) << output << errors;
  EXPECT_EQ(output, from_source);
  EXPECT_EQ(errors, "");

  // One heading, then 25 lines, per menu.
  EXPECT_EQ(screen_line(output, 0),
            "menu1 (menu 1 of 2): a 15 x 5 box at column 32, row 10, placed by the driver");
  EXPECT_EQ(screen_line(output, 11),
            std::string(32, ' ') + "┌───── T ─────┐" + std::string(33, ' '));
  EXPECT_EQ(screen_line(output, 26), "menu2 (menu 2 of 2): a 15 x 4 box at column 65, row 21");
  EXPECT_EQ(screen_line(output, 26 + 25), std::string(65, ' ') + "└─────────────┘");
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2 * 26);
}

TEST_F(preview_commands, source_named_without_its_extension_is_found) {
  write("TWO.KVR", two_menus_source);
  EXPECT_EQ(preview({path("TWO")}), 0) << output;
  EXPECT_EQ(output.rfind("menu1 ", 0), 0u) << output;
}

TEST_F(preview_commands, source_without_menus_says_so) {
  write("NONE.KVR", "c: cursor (up([up])) mouse (cursor(c))\n");
  EXPECT_EQ(preview({path("NONE.KVR")}), 0);
  EXPECT_EQ(output, path("NONE.KVR") + " has no menus.\n");
  EXPECT_EQ(preview_png({path("pictures"), path("NONE.KVR")}), 0);
  EXPECT_TRUE(fs::is_empty(path("pictures")));
}

TEST_F(preview_commands, source_with_errors_shows_its_reports_and_no_screen) {
  write("BAD.KVR", "c: cursor (up([nokey])) mouse (cursor(c))\nm: menu (title('T'))\n");
  EXPECT_EQ(preview({path("BAD.KVR")}), 1);
  EXPECT_NE(output.find("****** Error: "), std::string::npos) << output;
  EXPECT_NE(output.find("End Compilation:"), std::string::npos) << output;
  EXPECT_EQ(output.find("menu1"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(path("BAD.COM"))) << "a preview writes no menu program";
}

TEST_F(preview_commands, damaged_or_missing_menu_program_gets_the_readers_message) {
  std::string damaged = program_of(two_menus_source);
  damaged[1392] = 0;  // the image marker
  write("DAMAGED.COM", damaged);
  EXPECT_EQ(preview({path("DAMAGED.COM")}), 1);
  EXPECT_EQ(output, "");
  EXPECT_NE(errors.find("is not a menu program: at 0x0570"), std::string::npos) << errors;

  EXPECT_EQ(preview({path("MISSING.COM")}), 1);
  EXPECT_NE(errors.find("cannot be opened"), std::string::npos) << errors;
}

TEST_F(preview_commands, color_option) {
  write("TWO.KVR", two_menus_source);
  struct color_case {
    const char* option;
    int status;
    bool escapes;
  };
  const color_case cases[] = {
      {"--color=always", 0, true},     {"--color=never", 0, false},
      {"--color=auto", 0, false},  // a string stream is no terminal
      {"--color=sometimes", 2, false}, {"--colour=always", 2, false},
  };
  for (const color_case& c : cases) {
    EXPECT_EQ(preview({c.option, path("TWO.KVR")}), c.status) << c.option;
    EXPECT_EQ(output.find("\x1b[0;7m") != std::string::npos, c.escapes) << c.option;
    EXPECT_EQ(output.find('\x1b') != std::string::npos, c.escapes) << c.option;
    EXPECT_EQ(errors.find("Try 'kvr --help'") != std::string::npos, c.status != 0) << c.option;
  }
}

TEST_F(preview_commands, pictures_go_into_the_folder_made_for_them) {
  write("TWO.KVR", two_menus_source);
  const std::string pictures = path("a/b");
  ASSERT_EQ(preview_png({pictures, path("TWO.KVR")}), 0) << output << errors;
  EXPECT_EQ(read(("a/b/menu-1.png")).substr(1, 3), "PNG");
  EXPECT_EQ(read(("a/b/menu-2.png")).substr(1, 3), "PNG");
  EXPECT_FALSE(fs::exists(path("a/b/menu-3.png")));
  EXPECT_NE(output.find("a/b/menu-2.png: menu2 (menu 2 of 2)"), std::string::npos) << output;
}

TEST_F(preview_commands, pictures_replace_only_the_files_they_name) {
  write("TWO.KVR", two_menus_source);
  fs::create_directory(path("out"));
  write("out/menu-1.png", "older picture");
  write("out/notes.txt", "mine");
  write("elsewhere.png", "not in the folder");
  fs::create_symlink(path("elsewhere.png"), path("out/menu-2.png"));
  ASSERT_EQ(preview_png({path("out"), path("TWO.KVR")}), 0) << errors;
  EXPECT_NE(read("out/menu-1.png"), "older picture");
  EXPECT_EQ(read("out/notes.txt"), "mine");
  EXPECT_FALSE(fs::is_symlink(path("out/menu-2.png")))
      << "the link is replaced, not written through";
  EXPECT_EQ(read("elsewhere.png"), "not in the folder");
  EXPECT_EQ(test_support::file_names(path("out")).size(), 3u) << "no temporary file left";
}

TEST_F(preview_commands, failed_preview_writes_nothing) {
  write("BAD.KVR", "m: menu (title('T'))\n");
  EXPECT_EQ(preview_png({path("new"), path("BAD.KVR")}), 1);
  EXPECT_FALSE(fs::exists(path("new"))) << "no folder for pictures that were never drawn";

  write("TWO.KVR", two_menus_source);
  write("plain-file", "x");
  EXPECT_EQ(preview_png({path("plain-file"), path("TWO.KVR")}), 1);
  EXPECT_NE(errors.find("cannot be made a folder"), std::string::npos) << errors;
  EXPECT_EQ(read("plain-file"), "x");

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{path("TWO.KVR")}, {path("new"), "-x", path("TWO.KVR")}}) {
    EXPECT_EQ(preview_png(args), 2);
    EXPECT_NE(errors.find("Try 'kvr --help'"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(path("new")));
}

}  // namespace
}  // namespace kvr
