/*
 * Runs kvr's preview commands through run_kvr, the entry point for whole command lines, and checks
 * the exit status, both output streams and the files left on disk. Each test gets its own fixture,
 * with a temporary folder for sources, menu programs and pictures and with a fixed locale. Both
 * commands go through one private runner that replaces output and errors on each call, so a test
 * comparing two runs must copy the first result. Text screens are found by line number, 26 lines
 * to a menu. The status is 0 for a finished preview, 1 for unusable input or an unusable folder,
 * and 2 for a bad command line.
 */
#include "compiler/preview_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "compiler/compile_in_memory.h"
#include "compiler/driver.h"
#include "tests/support/environment_variable.h"
#include "tests/support/files.h"
#include "tests/support/png_cells.h"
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

// Three menus: the second has no label and an item with an accented letter
// and an ESC byte, the third a label longer than the twelve characters that
// the language keeps.
constexpr const char* three_menus_source =
    "b: button (menu(first))\n"
    "mouse (left(b))\n"
    "first: menu (item('1', menu(the_third_menu)))\n"
    "menu (item('Caf\x82 \x1B'))\n"
    "the_third_menu: menu (item('3'))\n";

// googletest builds a new fixture for each test, so files and results never carry over from one
// test to the next. Within one test they do: the files stay, while output and errors hold the last
// run only.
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
    // Compiles without touching the disk, so a test can damage the bytes or store them under a
    // name of its choice.
    const compiled_source run = compile_in_memory(source_text);
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After a
    // failure the test goes on with whatever bytes there are.
    EXPECT_TRUE(run.generated);
    return {run.program.begin(), run.program.end()};
  }
  int preview(std::vector<std::string> args) { return run("--preview", std::move(args)); }
  int preview_png(std::vector<std::string> args) { return run("--preview-png", std::move(args)); }

  // The standard output and standard error of the latest preview or preview_png call. Both are
  // overwritten by the next call, even when it fails.
  std::string output, errors;

 private:
  // Puts the command before the caller's arguments, so options and file names follow it in the
  // order the test gave them. Standard input is an empty stream, and the two string streams stand
  // in for a terminal's output.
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
  // The tests expect box-drawing characters unless they say otherwise, so the locale must not come
  // from the shell that runs them. other_locales_get_ascii overrides this value for its own run.
  test_support::environment_variable locale_{"LC_ALL", "C.UTF-8"};
  // No value is given here, so that a NO_COLOR set in the calling shell cannot sway the colour
  // cases.
  test_support::environment_variable no_color_{"NO_COLOR", std::nullopt};
};

std::string screen_line(const std::string& output, std::size_t line) {
  std::istringstream lines(output);
  std::string text;
  for (std::size_t i = 0; i <= line; ++i) std::getline(lines, text);
  return text;
}

// The output without its headings, the first line of every 26.
std::string screens_only(const std::string& output) {
  std::istringstream lines(output);
  std::string screens;
  std::string line;
  for (int i = 0; std::getline(lines, line); ++i) {
    if (i % 26 != 0) screens += line + "\n";
  }
  return screens;
}

// The first menu is 15 x 5 and centred: (80 - 15) / 2 gives column 32 and (25 - 5) / 2 gives row
// 10. The second is pinned by its lower right corner at 79, 24, so its 15 x 4 box starts at column
// 79 - 15 + 1 = 65 and row 24 - 4 + 1 = 21.
TEST_F(preview_commands, source_and_its_menu_program_show_the_same_screens) {
  write("TWO.KVR", two_menus_source);
  write("TWO.COM", program_of(two_menus_source));
  ASSERT_EQ(preview({path("TWO.KVR")}), 0) << output << errors;
  // Copied because the next preview call replaces output.
  const std::string from_source = output;
  ASSERT_EQ(preview({path("TWO.COM")}), 0) << output << errors;
  EXPECT_EQ(errors, "");

  // One heading, then 25 lines, per menu; the source's headings name the
  // labels, which a menu program no longer holds.
  EXPECT_EQ(screen_line(from_source, 0),
            "m (menu 1 of 2): a 15 x 5 box at column 32, row 10, placed by the driver");
  EXPECT_EQ(screen_line(output, 0),
            "menu 1 of 2: a 15 x 5 box at column 32, row 10, placed by the driver");
  EXPECT_EQ(screen_line(output, 11),
            std::string(32, ' ') + "┌───── T ─────┐" + std::string(33, ' '));
  EXPECT_EQ(screen_line(from_source, 26),
            "corner (menu 2 of 2): a 15 x 4 box at column 65, row 21");
  EXPECT_EQ(screen_line(output, 26), "menu 2 of 2: a 15 x 4 box at column 65, row 21");
  EXPECT_EQ(screen_line(output, 26 + 25), std::string(65, ' ') + "└─────────────┘");
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2 * 26);
  // Only the headings may differ between the two forms, so they are taken out before comparing.
  EXPECT_EQ(screens_only(from_source), screens_only(output));
}

TEST_F(preview_commands, source_named_without_its_extension_is_found) {
  write("TWO.KVR", two_menus_source);
  EXPECT_EQ(preview({path("TWO")}), 0) << output;
  // rfind with position 0 can match only at the start, so this asks whether the output begins with
  // the heading.
  EXPECT_EQ(output.rfind("m (menu 1 of 2)", 0), 0u) << output;
}

// Having no menus is no failure: both commands return 0. The picture command still makes its
// folder but leaves it empty, without even all.png.
TEST_F(preview_commands, source_without_menus_says_so) {
  write("NONE.KVR", "c: cursor (up([up])) mouse (cursor(c))\n");
  EXPECT_EQ(preview({path("NONE.KVR")}), 0);
  EXPECT_EQ(output, path("NONE.KVR") + " has no menus.\n");
  EXPECT_EQ(preview_png({path("pictures"), path("NONE.KVR")}), 0);
  EXPECT_TRUE(fs::is_empty(path("pictures")));
}

// The second line of the source defines a menu, so the missing heading shows that one error
// anywhere holds back all screens, not just those near it.
TEST_F(preview_commands, source_with_errors_shows_its_reports_and_no_screen) {
  write("BAD.KVR", "c: cursor (up([nokey])) mouse (cursor(c))\nm: menu (title('T'))\n");
  EXPECT_EQ(preview({path("BAD.KVR")}), 1);
  EXPECT_NE(output.find("****** Error: "), std::string::npos) << output;
  EXPECT_NE(output.find("End Compilation:"), std::string::npos) << output;
  EXPECT_EQ(output.find("menu 1 of"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(path("BAD.COM"))) << "a preview writes no menu program";
  // The editor form: the reports alone, on standard error.
  EXPECT_EQ(preview({"--diagnostics=gnu", path("BAD.KVR")}), 1);
  EXPECT_EQ(output, "");
  // Column 21 is the ']' after the bad name: '[' stands at column 15 and nokey fills columns 16 to
  // 20.
  EXPECT_EQ(errors.rfind(path("BAD.KVR") + ":1:21: error: Invalid keyname nokey\n", 0), 0u)
      << errors;
}

TEST_F(preview_commands, damaged_or_missing_menu_program_gets_the_readers_message) {
  std::string damaged = program_of(two_menus_source);
  // Offset 1392 is 0x0570, the place that the message must name.
  damaged[1392] = 0;  // the image marker
  write("DAMAGED.COM", damaged);
  EXPECT_EQ(preview({path("DAMAGED.COM")}), 1);
  EXPECT_EQ(output, "");
  EXPECT_NE(errors.find("is not a menu program: at 0x0570"), std::string::npos) << errors;

  // A name ending in .COM is read as a menu program, so a missing one fails on opening and no
  // source is looked for.
  EXPECT_EQ(preview({path("MISSING.COM")}), 1);
  EXPECT_NE(errors.find("cannot be opened"), std::string::npos) << errors;
}

// Covers both accepted and refused options. A refused value and the spelling --colour both end
// with status 2 and the hint, before any screen is drawn.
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
    // Stricter than the line above for the uncoloured cases: no escape byte of any kind may
    // appear, not just the reverse-video sequence.
    EXPECT_EQ(output.find('\x1b') != std::string::npos, c.escapes) << c.option;
    EXPECT_EQ(errors.find("Try 'kvr --help'") != std::string::npos, c.status != 0) << c.option;
  }
}

TEST_F(preview_commands, pictures_go_into_the_folder_made_for_them) {
  write("TWO.KVR", two_menus_source);
  // Neither a nor a/b exists yet, so the command has to make the parent folder as well.
  const std::string pictures = path("a/b");
  ASSERT_EQ(preview_png({pictures, path("TWO.KVR")}), 0) << output << errors;
  EXPECT_EQ(test_support::file_names(pictures),
            (std::vector<std::string>{"01-m.png", "02-corner.png", "all.png"}));
  for (const char* name : {"01-m.png", "02-corner.png"}) {
    const test_support::grey_picture picture =
        test_support::read_png_file(fs::path(pictures) / name);
    // 80 columns and 25 rows in 720 x 400 dots make cells of 9 x 16.
    EXPECT_EQ(picture.width, 720) << name;
    EXPECT_EQ(picture.height, 400) << name;
  }
  const test_support::grey_picture all =
      test_support::read_png_file(fs::path(pictures) / "all.png");
  // Each screen takes 8 dots more than its own 720, so two make 1456. The height is 16 for the
  // caption, 400 for the screen and 8 more, 424 in all, which shows that both menus share one row.
  EXPECT_EQ(all.width, 2 * (720 + 8)) << "two screens side by side, framed";
  EXPECT_EQ(all.height, 16 + 400 + 8) << "under a caption line";
  EXPECT_EQ(output, pictures +
                        "/01-m.png: m (menu 1 of 2): a 15 x 5 box at column 32, row 10, "
                        "placed by the driver\n" +
                        pictures +
                        "/02-corner.png: corner (menu 2 of 2): a 15 x 4 box at "
                        "column 65, row 21\n" +
                        pictures + "/all.png: the 2 menus side by side, 2 to a row\n");

  // A single menu checks the singular wording and that the row is no wider than the number of
  // menus.
  write("ONE.KVR", "m: menu(item('One', keys('1')))\nb: button(menu(m))\nmouse(left(b))\n");
  const std::string one = path("one");
  ASSERT_EQ(preview_png({one, path("ONE.KVR")}), 0) << output << errors;
  EXPECT_NE(output.find(one + "/all.png: the 1 menu side by side, 1 to a row\n"), std::string::npos)
      << output;
}

// Labels name the pictures of a source's menus; a menu program has none, so
// its pictures keep their numbers.
TEST_F(preview_commands, pictures_are_named_by_number_and_label) {
  write("THREE.KVR", three_menus_source);
  write("THREE.COM", program_of(three_menus_source));
  struct naming_case {
    const char* file;
    std::vector<std::string> names;
  };
  const naming_case cases[] = {
      {"THREE.KVR", {"01-first.png", "02.png", "03-the_third_me.png", "all.png"}},
      {"THREE.COM", {"01.png", "02.png", "03.png", "all.png"}},
  };
  for (const naming_case& c : cases) {
    // One folder per input, so that pictures from the first case cannot appear in the second
    // case's list.
    const std::string pictures = path(std::string("from-") + c.file);
    ASSERT_EQ(preview_png({pictures, path(c.file)}), 0) << errors;
    EXPECT_EQ(test_support::file_names(pictures), c.names) << c.file;
  }
  ASSERT_EQ(preview({path("THREE.KVR")}), 0) << errors;
  // The newline before the heading shows that nothing precedes "menu" on the line, as it would if
  // the menu had a label. The next check uses it to pin the label cut to twelve characters.
  EXPECT_NE(output.find("\nmenu 2 of 3: a "), std::string::npos) << output;
  EXPECT_NE(output.find("\nthe_third_me (menu 3 of 3): a "), std::string::npos) << output;
  // In code page 437 byte 0x82 is é and byte 0x1B is a left arrow. The arrow must be printed as a
  // character, since a raw ESC would be obeyed by a terminal.
  EXPECT_NE(output.find("│   Café ←    │"), std::string::npos) << output;
}

// Outside a UTF-8 locale the screens are ASCII: boxes of "+", "-" and "|",
// and "?" for what has no stand-in, never a byte of another character set.
TEST_F(preview_commands, other_locales_get_ascii) {
  write("THREE.KVR", three_menus_source);
  // Takes the place of the fixture's C.UTF-8 until this test ends, so it must be set before the
  // first run.
  const test_support::environment_variable locale("LC_ALL", "C");
  ASSERT_EQ(preview({path("THREE.KVR")}), 0) << errors;
  // Bytes from 0x80 up fail whether char is signed or not: signed they are negative and below
  // 0x20, unsigned they are above 0x7E. The range also shuts out ESC and DEL.
  EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](char c) {
    return c == '\n' || (c >= 0x20 && c < 0x7F);
  })) << output;
  EXPECT_NE(output.find("\nmenu 2 of 3: a 15 x 4 box"), std::string::npos) << output;
  // Both the accented letter and the arrow become one "?" each, so the item keeps its width and
  // the right edge stays in line.
  EXPECT_NE(output.find("|   Caf? ?    |"), std::string::npos) << output;
  EXPECT_NE(output.find(std::string(32, ' ') + "+-------------+"), std::string::npos) << output;
  EXPECT_NE(output.find(std::string(32, ' ') + "|      3      |"), std::string::npos) << output;
  ASSERT_EQ(preview_png({path("pictures"), path("THREE.KVR")}), 0) << errors;
  EXPECT_NE(output.find("/02.png: menu 2 of 3: a 15 x 4 box"), std::string::npos) << output;
}

// Sets up three neighbours of the new pictures: an older picture to be replaced, an unrelated file
// to be kept, and a symbolic link under a picture's name. Writing through the link would change
// elsewhere.png, outside the chosen folder.
TEST_F(preview_commands, pictures_replace_only_the_files_they_name) {
  write("TWO.KVR", two_menus_source);
  fs::create_directory(path("out"));
  write("out/01-m.png", "older picture");
  write("out/notes.txt", "mine");
  write("elsewhere.png", "not in the folder");
  fs::create_symlink(path("elsewhere.png"), path("out/02-corner.png"));
  ASSERT_EQ(preview_png({path("out"), path("TWO.KVR")}), 0) << errors;
  EXPECT_NE(read("out/01-m.png"), "older picture");
  EXPECT_EQ(read("out/notes.txt"), "mine");
  EXPECT_FALSE(fs::is_symlink(path("out/02-corner.png")))
      << "the link is replaced, not written through";
  EXPECT_EQ(read("elsewhere.png"), "not in the folder");
  EXPECT_EQ(test_support::file_names(path("out")),
            (std::vector<std::string>{"01-m.png", "02-corner.png", "all.png", "notes.txt"}))
      << "no temporary file left";
}

// Goes through the failures in the order a run can meet them: a source with errors, a folder that
// cannot be made, a target that cannot be replaced. Bad command lines come last. After each one
// the disk must be as it was before.
TEST_F(preview_commands, failed_preview_writes_nothing) {
  write("BAD.KVR", "m: menu (title('T'))\n");
  EXPECT_EQ(preview_png({path("new"), path("BAD.KVR")}), 1);
  EXPECT_FALSE(fs::exists(path("new"))) << "no folder for pictures that were never drawn";

  write("TWO.KVR", two_menus_source);
  write("plain-file", "x");
  // The source is good here, so status 1 can come only from the folder's name belonging to an
  // ordinary file.
  EXPECT_EQ(preview_png({path("plain-file"), path("TWO.KVR")}), 1);
  EXPECT_NE(errors.find("cannot be made a folder"), std::string::npos) << errors;
  EXPECT_EQ(read("plain-file"), "x");

  // A folder in the place of the last picture stops the run before the
  // first picture is replaced.
  fs::create_directories(path("out/all.png"));
  write("out/01-m.png", "earlier");
  EXPECT_EQ(preview_png({path("out"), path("TWO.KVR")}), 1);
  EXPECT_NE(errors.find("all.png cannot be replaced: it is a folder"), std::string::npos) << errors;
  EXPECT_EQ(read("out/01-m.png"), "earlier");
  // The missing 02-corner.png shows that no picture at all was written, not only that the earlier
  // one was spared.
  EXPECT_EQ(test_support::file_names(path("out")),
            (std::vector<std::string>{"01-m.png", "all.png"}));

  // The first command line has a file but no folder, the second an unknown option between the two.
  // Neither may create the folder it names.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{path("TWO.KVR")}, {path("new"), "-x", path("TWO.KVR")}}) {
    EXPECT_EQ(preview_png(args), 2);
    EXPECT_NE(errors.find("Try 'kvr --help'"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(path("new")));
}

}  // namespace
}  // namespace kvr
