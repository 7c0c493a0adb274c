/*
 * Runs the whole compiler in process through run_kvr, with string streams for the standard ones
 * and a temporary folder for the files. Each test writes its sources, calls run with the arguments
 * a user would type, and then checks the status, the two texts and what lies in the folder.
 * Between them the tests hold down the wording of both report forms, the naming of the output, and
 * the promise that a failed run leaves an earlier program as it was. Some need a system with
 * /dev/full, links and POSIX permissions.
 */
#include "compiler/driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "image/program_limits.h"
#include "tests/support/files.h"
#include "tests/support/sized_menu_source.h"
#include "tests/support/temporary_folder.h"

namespace kvr {
namespace {

namespace fs = std::filesystem;

constexpr const char* clean_source = "c: cursor (up([up])) mouse (cursor(c)) comment ('hi')\n";
// Reports on this source point at column 21, the bracket that closes the key name: the opening one
// stands in column 15 and nokey fills 16 to 20.
constexpr const char* faulty_source = "c: cursor (up([nokey])) mouse (cursor(c))\n";

class driver : public testing::Test {
 protected:
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  // Creates the folders on the way, so a name such as src/X.KVR needs no preparation.
  void write(const std::string& name, const std::string& text) const {
    fs::create_directories((folder_ / name).parent_path());
    test_support::write_file(folder_ / name, text);
  }
  std::string read(const std::string& name) const {
    return test_support::read_file(folder_ / name);
  }
  bool exists(const std::string& name) const { return fs::exists(folder_ / name); }
  // Counts every entry below the folder, subfolders and links included, so a leftover temporary
  // file shows up whatever its name is.
  std::size_t file_count() const {
    return static_cast<std::size_t>(std::distance(fs::recursive_directory_iterator(folder_), {}));
  }

  // Each call starts with new streams, so `output` and `errors` hold the texts of the latest run
  // only; check them before running again. `typed` is what the prompt for a source name reads, and
  // by default the input is already at its end.
  int run(std::vector<std::string> args, const std::string& typed = "") {
    std::istringstream in(typed);
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_kvr(args, in, out, err);
    output = out.str();
    errors = err.str();
    return status;
  }

  // Has to stay above folder_, which refers into it and is initialised after it.
  test_support::temporary_folder temporary_{"kvr_driver"};
  const fs::path& folder_ = temporary_.path();
  std::string output;
  std::string errors;
};

TEST_F(driver, compiles_source_into_menu_program) {
  write("lotus.KVR", clean_source);
  EXPECT_EQ(run({"-L", path("lotus")}), exit_generated);
  EXPECT_NE(output.find("   1.\tc: cursor"), std::string::npos);  // the listing is on
  EXPECT_NE(output.find("End Compilation:  No Errors.  No Warnings.\nGenerated Menu Data:  "),
            std::string::npos)
      << output;
  // Comes to 1478 bytes. The exact size is checked so that a change in what the compiler lays down
  // does not pass unseen.
  EXPECT_EQ(read("lotus.COM").size(), 0x570u + 62 + 16 + 3 + 5);
  // rfind with position 0 can match only at the very start of the text, so this is a test for a
  // prefix.
  EXPECT_EQ(output.rfind("KVR menu compiler ", 0), 0u);  // banner first
}

// The editor format names the source as the command line gave it, and
// prints nothing but its reports, on standard error.
TEST_F(driver, diagnostics_format_is_chosen_by_option) {
  write("bad.KVR", faulty_source);
  // The two rows give the option both ways, with = before the source and as two arguments after
  // it, and must have the same result.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--diagnostics=gnu", path("bad")},
        {path("bad"), "--diagnostics", "gnu"}}) {
    EXPECT_EQ(run(args), exit_not_generated);
    EXPECT_EQ(output, "");
    EXPECT_EQ(errors, path("bad.KVR") + ":1:21: error: Invalid keyname nokey\n" + path("bad.KVR") +
                          ":1:21: note: '[' takes one of the 137 key names, &d and a decimal "
                          "code, or &h and a hexadecimal one\n");
  }
  EXPECT_EQ(run({"--diagnostics=dos", path("bad")}), exit_not_generated);
  EXPECT_NE(output.find("****** Error: Invalid keyname nokey  ******"), std::string::npos)
      << output;
  EXPECT_EQ(errors, "");
}

// In the editor form a clean compilation prints nothing; the DOS words are
// still read, an unknown one reported as a warning; a listing asked for goes
// to standard output.
TEST_F(driver, editor_form_is_quiet_on_success) {
  write("w.KVR", "cursor () comment ('x')");
  EXPECT_EQ(run({"--diagnostics=gnu", path("w")}), exit_generated);
  EXPECT_EQ(output, "");
  // Column 7 is the blank right after the word cursor, which fills columns 1 to 6.
  EXPECT_EQ(errors, path("w.KVR") + ":1:7: warning: Unlabeled Cursor definition\n");
  EXPECT_TRUE(exists("w.COM"));

  EXPECT_EQ(run({"--diagnostics=gnu", "-x", "-l", path("w")}), exit_generated);
  EXPECT_EQ(output, "   1.\tcursor () comment ('x')\n");
  // Only the start is compared, because the warning about the unlabeled cursor from the source
  // comes after it.
  EXPECT_EQ(errors.rfind("kvr: warning: Unknown option -x\n", 0), 0u) << errors;
}

// Files that cannot be used are errors of kvr's own, one line each, and the
// DOS compiler's words are not printed.
TEST_F(driver, editor_form_reports_file_failures_on_standard_error) {
  write("menu.KVR", clean_source);
  fs::create_directories(folder_ / "dir.COM");
  write("dir.KVR", clean_source);
  struct row {
    std::vector<std::string> args;
    std::string error;
  };
  // The rows fail at different points: opening the source, finding a folder in the program's
  // place, finding the source there, and writing. /dev/full is a Linux device that can be opened
  // but answers every write with "No space left on device".
  const row rows[] = {
      {{path("absent")},
       "kvr: error: cannot open " + path("absent.KVR") + ": No such file or directory\n"},
      {{path("dir")}, "kvr: error: " + path("dir.COM") + " cannot be written: it is a folder\n"},
      {{path("menu"), "-o", path("menu.KVR")},
       "kvr: error: " + path("menu.KVR") + " is the source file; nothing written\n"},
      {{path("menu"), "-o", "/dev/full"},
       "kvr: error: /dev/full cannot be written: No space left on device\n"},
  };
  for (const row& r : rows) {
    std::vector<std::string> args = r.args;
    args.push_back("--diagnostics=gnu");
    EXPECT_EQ(run(args), exit_not_generated);
    EXPECT_EQ(output, "");
    EXPECT_EQ(errors, r.error);
  }
  // One of the rows named this file as its own output; its text must have survived.
  EXPECT_EQ(read("menu.KVR"), clean_source);
}

// Colour only when asked: a string stream is no terminal, so "auto" is plain.
TEST_F(driver, editor_form_colours_when_asked) {
  write("bad.KVR", faulty_source);
  EXPECT_EQ(run({"--diagnostics=gnu", "--color=always", path("bad")}), exit_not_generated);
  EXPECT_EQ(errors, "\x1b[1m" + path("bad.KVR") +
                        ":1:21:\x1b[m \x1b[1;31merror:\x1b[m Invalid keyname nokey\n" + "\x1b[1m" +
                        path("bad.KVR") +
                        ":1:21:\x1b[m \x1b[1;36mnote:\x1b[m '[' takes one of the 137 key names, "
                        "&d and a decimal code, or &h and a hexadecimal one\n");
  EXPECT_EQ(run({"--diagnostics=gnu", "--color=auto", path("bad")}), exit_not_generated);
  EXPECT_EQ(errors.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({"--color=always", path("bad")}), exit_not_generated);
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << "the DOS form is never coloured";
}

// -o names the menu program as it is, wherever the source is.
TEST_F(driver, output_option_names_the_program) {
  write("src/X.KVR", clean_source);
  fs::create_directories(folder_ / "build");
  EXPECT_EQ(run({"-o", path("build/X.COM"), path("src/X.KVR")}), exit_generated) << output;
  EXPECT_TRUE(exists("build/X.COM"));
  EXPECT_FALSE(exists("src/X.COM"));
  // The name menus has no extension and must be used without one. The source is given here without
  // its extension, and the option after it.
  EXPECT_EQ(run({path("src/X"), "--output=" + path("build/menus")}), exit_generated);
  // The same source gives the same bytes, whatever the program is called.
  EXPECT_EQ(read("build/menus"), read("build/X.COM"));
}

// A command line that cannot be used does nothing: no banner, no prompt,
// no file; it says why and where to look.
TEST_F(driver, unusable_command_line_does_nothing) {
  write("LOTUS.KVR", clean_source);
  // The first row lacks the s of --diagnostics, so a shortened option is refused too; the third
  // lacks the value of -o. The row with "--" compiles and leaves LOTUS.COM behind, so it has to
  // stay last: a row after it would fail the check that no such file exists.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--diagnostic=gnu", path("LOTUS")},
        {"--quiet", path("LOTUS")},
        {path("LOTUS"), "-o"},
        {"--"}}) {
    // A usable name waits on the input in every row. If a refused command line still went on to
    // the prompt, it would compile LOTUS, and the checks below would see it.
    EXPECT_EQ(run(args, path("LOTUS") + "\n"), args[0] == "--" ? exit_generated : exit_usage);
    if (args[0] == "--") continue;  // "--" alone ends the options: the name is asked for
    EXPECT_EQ(output, "");
    EXPECT_TRUE(errors.starts_with("kvr: ")) << errors;
    EXPECT_TRUE(errors.ends_with("\nTry 'kvr --help' for more information.\n")) << errors;
    EXPECT_FALSE(exists("LOTUS.COM"));
  }
  EXPECT_EQ(run({"--quiet"}), exit_usage);
  EXPECT_EQ(errors, "kvr: unrecognized option '--quiet'\nTry 'kvr --help' for more information.\n");
}

TEST_F(driver, options_and_names) {
  write("a.KVR", clean_source);
  write("lotus.txt", clean_source);
  write("MENU-FOR-LOTUS.KVR", clean_source);
  write("my.dir/sub.kvr", clean_source);
  struct row {
    std::vector<std::string> args;
    std::string typed;
    std::string produced;
    std::string printed;
  };
  // In the second row b does not exist, which shows that only the first operand is used. In the
  // row with /l the word menu after the typed name is dropped, and in the last one the CR that a
  // DOS terminal sends must not become part of the name.
  const row rows[] = {
      {{"-x", path("a")}, "", "a.COM", "Unknown option -x\n"},
      {{path("a"), path("b")}, "", "a.COM", "End Compilation"},
      {{path("lotus.txt")}, "", "lotus.COM", "Generated Menu Data"},
      {{path("MENU-FOR-LOTUS")}, "", "MENU-FOR-LOTUS.COM", "Generated Menu Data"},
      {{path("my.dir/sub")}, "", "my.dir/sub.COM", "Generated Menu Data"},  // lower-case .kvr
      {{"/l"}, path("a") + " menu\n", "a.COM", "Source filename [.KVR]: "},
      {{}, path("a") + "\r\n", "a.COM", "Generated Menu Data"},  // typed on a DOS terminal
  };
  for (const row& r : rows) {
    EXPECT_EQ(run(r.args, r.typed), exit_generated) << output;
    EXPECT_TRUE(exists(r.produced)) << r.produced;
    EXPECT_NE(output.find(r.printed), std::string::npos) << output;
    // Four of the rows produce a.COM. Without the removal a later one would find the file of an
    // earlier one and pass without having written anything.
    fs::remove(folder_ / r.produced);
  }
}

TEST_F(driver, missing_source) {
  EXPECT_EQ(run({path("absent")}), exit_not_generated);
  EXPECT_NE(output.find("Input file " + path("absent.KVR") + " cannot be opened.\n"),
            std::string::npos);
  // A folder with the source's name exists but cannot be read as a source, and gets the same words
  // as a missing file.
  fs::create_directories(folder_ / "folder.KVR");
  EXPECT_EQ(run({path("folder")}), exit_not_generated);
  EXPECT_NE(output.find("Input file " + path("folder.KVR") + " cannot be opened.\n"),
            std::string::npos);
  fs::remove(folder_ / "folder.KVR");
  // The empty name becomes .KVR in the working directory, not in the test's folder, so the run
  // relies on there being no such file where the tests are started.
  EXPECT_EQ(run({}, ""), exit_not_generated);  // end of input: the empty name
  EXPECT_NE(output.find("Input file .KVR cannot be opened.\n"), std::string::npos);
  EXPECT_EQ(file_count(), 0u);
}

TEST_F(driver, failed_compile_keeps_the_earlier_program) {
  write("menu.KVR", clean_source);
  // An assertion that ends the test, since without a first program there is nothing to compare
  // with.
  ASSERT_EQ(run({path("menu")}), exit_generated);
  const std::string earlier = read("menu.COM");
  write("menu.KVR", faulty_source);
  EXPECT_EQ(run({path("menu")}), exit_not_generated);
  EXPECT_NE(output.find("End Compilation:  1 Error.  No Warnings.\nMenu data not generated.\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(read("menu.COM"), earlier);
  // The source and the earlier program.
  EXPECT_EQ(file_count(), 2u);  // no temporary file is left behind
}

TEST_F(driver, failed_compile_leaves_no_program) {
  write("menu.KVR", faulty_source);
  EXPECT_EQ(run({path("menu")}), exit_not_generated);
  EXPECT_FALSE(exists("menu.COM"));
  EXPECT_EQ(file_count(), 1u);
}

// A folder in the program's place is refused before anything is compiled,
// with the compiler's words; a device that fails the write fails the run.
TEST_F(driver, unwritable_output_is_an_error) {
  write("menu.KVR", clean_source);
  fs::create_directories(folder_ / "menu.COM");
  EXPECT_EQ(run({path("menu")}), exit_not_generated);
  EXPECT_NE(output.find("\nOutput file " + path("menu.COM") + " cannot be opened.\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("End Compilation"), std::string::npos) << output;
  EXPECT_TRUE(fs::is_directory(folder_ / "menu.COM"));
  EXPECT_EQ(file_count(), 2u);

  fs::remove(folder_ / "menu.COM");
  // A link to a device is written through and stays a link, unlike a link to a regular file, which
  // replaced_program_keeps_its_permissions expects to be replaced.
  fs::create_symlink("/dev/full", folder_ / "menu.COM");
  EXPECT_EQ(run({path("menu")}), exit_not_generated);
  EXPECT_NE(output.find("****** Error: Output file " + path("menu.COM") +
                        " cannot be written: No space left on device  ******"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("Menu data not generated.\n"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(folder_ / "menu.COM"));
  EXPECT_EQ(file_count(), 2u);

  // The folder is missing for source and program alike; the complaint must be about the source.
  EXPECT_EQ(run({path("nowhere/menu.kvr")}), exit_not_generated);
  EXPECT_NE(output.find("Input file"), std::string::npos);
}

// Three ways for the program to be the source: the source itself is called .COM, so the derived
// name is the same; a hard link; and a symbolic link. The names differ in the last two, so
// comparing names would not be enough.
TEST_F(driver, output_that_is_the_source_is_refused) {
  write("menu.COM", clean_source);
  write("linked.KVR", clean_source);
  fs::create_hard_link(folder_ / "linked.KVR", folder_ / "linked.COM");
  write("target.KVR", clean_source);
  fs::create_symlink("target.KVR", folder_ / "target.COM");
  for (const char* name : {"menu.COM", "linked", "target"}) {
    EXPECT_EQ(run({path(name)}), exit_not_generated) << name;
    // Builds the name that the message must show: menu.COM gives menu.COM again, linked gives
    // linked.COM.
    const std::string output_name = path(fs::path(name).stem().string() + ".COM");
    EXPECT_NE(output.find("Output file " + output_name + " is the source file; nothing written.\n"),
              std::string::npos)
        << output;
  }
  EXPECT_EQ(read("menu.COM"), clean_source);
  EXPECT_EQ(read("linked.COM"), clean_source);
  EXPECT_EQ(read("target.KVR"), clean_source);
  EXPECT_EQ(file_count(), 5u);
}

// Tests both sides of the limit. The longest image must compile to a file of exactly
// max_program_size, and one byte more must be refused with the size in the message, 64943 against
// 64942.
TEST_F(driver, program_larger_than_dos_can_run_is_refused) {
  using program_limits::max_image_length;
  write("largest.KVR", test_support::menu_source_of_image_length(max_image_length).source);
  EXPECT_EQ(run({path("largest")}), exit_generated) << output;
  EXPECT_EQ(fs::file_size(folder_ / "largest.COM"), program_limits::max_program_size);

  write("larger.KVR", test_support::menu_source_of_image_length(max_image_length + 1).source);
  EXPECT_EQ(run({path("larger")}), exit_not_generated);
  EXPECT_NE(output.find("****** Error: Menu program of 64943 bytes exceeds the 64942 bytes that "
                        "DOS can run  ******\nEnd Compilation:  1 Error.  No Warnings.\n"
                        "Menu data not generated.\n"),
            std::string::npos)
      << output.substr(output.size() - 300);
  EXPECT_FALSE(exists("larger.COM"));
}

// An earlier program keeps its permissions; a new one, or one that replaces
// a link, gets the usual ones, and the link's target is left alone.
TEST_F(driver, replaced_program_keeps_its_permissions) {
  const fs::perms usual = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::others_read;
  // The usual permissions depend on the process's mask, so it is fixed for the test: 0666 without
  // the bits of 022 is 0644, the value of `usual`. The mask belongs to the whole process and is
  // put back at the end; a failed EXPECT does not return early, so that line is still reached.
  const mode_t earlier_mask = ::umask(022);
  write("menu.KVR", clean_source);
  // The modes are 0600, 0755 and 0444. The last has no write permission even for the owner, and
  // the program must be replaced all the same.
  for (const fs::perms earlier :
       {fs::perms::owner_read | fs::perms::owner_write,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
            fs::perms::others_read | fs::perms::others_exec,
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read}) {
    write("menu.COM", "earlier");
    fs::permissions(folder_ / "menu.COM", earlier);
    EXPECT_EQ(run({path("menu")}), exit_generated) << output;
    EXPECT_EQ(fs::status(folder_ / "menu.COM").permissions(), earlier);
    // A run that never touched the file would keep its permissions as well, so the contents are
    // checked too.
    EXPECT_NE(read("menu.COM"), "earlier");
    // Leaves no earlier program behind, so that the run after the loop creates a new one and gets
    // the usual permissions.
    fs::remove(folder_ / "menu.COM");
  }
  EXPECT_EQ(run({path("menu")}), exit_generated);
  EXPECT_EQ(fs::status(folder_ / "menu.COM").permissions(), usual);

  write("outside/kept.COM", "outside");
  // 0700 differs from the usual 0644, so a program that took over the mode of the link's target
  // would be noticed.
  fs::permissions(folder_ / "outside/kept.COM", fs::perms::owner_all);
  fs::remove(folder_ / "menu.COM");
  fs::create_symlink(folder_ / "outside/kept.COM", folder_ / "menu.COM");
  EXPECT_EQ(run({path("menu")}), exit_generated);
  EXPECT_FALSE(fs::is_symlink(folder_ / "menu.COM"));
  EXPECT_EQ(fs::status(folder_ / "menu.COM").permissions(), usual);
  EXPECT_EQ(read("outside/kept.COM"), "outside");
  ::umask(earlier_mask);
}

// The temporary file lies beside the program under a short name, so any name
// that the file system takes for the program works.
TEST_F(driver, longest_file_name) {
  // With .KVR or .COM the name has 255 characters, the most that common Linux file systems allow.
  // A temporary name made by adding to it would be too long.
  const std::string stem(251, 'm');
  write(stem + ".KVR", clean_source);
  EXPECT_EQ(run({path(stem)}), exit_generated) << output;
  EXPECT_TRUE(exists(stem + ".COM"));
  EXPECT_EQ(file_count(), 2u);
}

// With no one to read the report, the run fails and changes nothing.
TEST_F(driver, unwritable_report_leaves_everything_as_it_was) {
  write("menu.KVR", clean_source);
  write("menu.COM", "earlier");
  std::istringstream in;
  std::ostringstream closed;
  // Every write to the stream now fails, and it stands for both standard output and standard
  // error.
  closed.setstate(std::ios::badbit);
  EXPECT_EQ(run_kvr(std::vector<std::string>{path("menu")}, in, closed, closed),
            exit_not_generated);
  // The check in finish_output comes after the compilation and could not bring the old program
  // back. The lost report has to be noticed before the file is replaced.
  EXPECT_EQ(read("menu.COM"), "earlier");
  EXPECT_EQ(file_count(), 2u);
}

TEST_F(driver, warnings_counted_in_summary) {
  // Two cursors without a label give two warnings. They are counted in the plural and do not keep
  // the program from being written.
  write("w.KVR", "cursor () cursor () comment ('x')");
  EXPECT_EQ(run({path("w")}), exit_generated);
  EXPECT_NE(output.find("End Compilation:  No Errors.  2 Warnings.\nGenerated Menu Data:  "),
            std::string::npos)
      << output;
}

TEST_F(driver, reads_dos_text_files) {
  // The escape ends at 1A, as g is not a hexadecimal digit. That byte is Ctrl-Z, which ends a DOS
  // text file; the open parenthesis after it would be an error if it were read.
  write("dos.KVR", "comment ('a')\r\ncomment ('b')\r\n\x1Agarbage that is never read (");
  EXPECT_EQ(run({path("dos")}), exit_generated) << output;
  const std::string program = read("dos.COM");
  // The last seven bytes are the two comments, each with its CR LF, and the closing $. Each line
  // end must appear once, although the source has CR LF line ends of its own.
  EXPECT_EQ(program.substr(program.size() - 7), "a\r\nb\r\n$");
}

TEST_F(driver, help_and_version) {
  EXPECT_EQ(run({"--version"}), exit_generated);
  EXPECT_EQ(output, "KVR menu compiler " PROGRAM_VERSION "\n");
  EXPECT_EQ(run({"--help"}), exit_generated);
  EXPECT_NE(output.find("Usage: kvr"), std::string::npos);
}

}  // namespace
}  // namespace kvr
