#include "compiler/driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temporary_folder.h"

namespace kvr {
namespace {

namespace fs = std::filesystem;

constexpr const char* clean_source = "c: cursor (up([up])) mouse (cursor(c)) comment ('hi')\n";
constexpr const char* faulty_source = "c: cursor (up([nokey])) mouse (cursor(c))\n";

class Driver : public testing::Test {
 protected:
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  void write(const std::string& name, const std::string& text) const {
    fs::create_directories((folder_ / name).parent_path());
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  bool exists(const std::string& name) const { return fs::exists(folder_ / name); }
  std::size_t file_count() const {
    return static_cast<std::size_t>(std::distance(fs::recursive_directory_iterator(folder_), {}));
  }

  int run(std::vector<std::string> args, const std::string& typed = "") {
    std::istringstream in(typed);
    std::ostringstream out;
    const int status = run_kvr(args, in, out);
    output = out.str();
    return status;
  }

  test_support::temporary_folder temporary_{"kvr_driver"};
  const fs::path& folder_ = temporary_.path();
  std::string output;
};

TEST_F(Driver, CompilesSourceIntoMenuProgram) {
  write("lotus.KVR", clean_source);
  EXPECT_EQ(run({"-L", path("lotus")}), exit_generated);
  EXPECT_NE(output.find("   1.\tc: cursor"), std::string::npos);  // the listing is on
  EXPECT_NE(output.find("End Compilation:  No Errors.  No Warnings.\nGenerated Menu Data:  "),
            std::string::npos)
      << output;
  EXPECT_EQ(read("lotus.COM").size(), 0x570u + 62 + 16 + 3 + 5);
  EXPECT_EQ(output.rfind("KVR menu compiler ", 0), 0u);  // banner first
}

// The editor format names the source as the command line gave it; a format it does
// not know is an unknown option, and the compilation goes on in the usual format.
TEST_F(Driver, DiagnosticsFormatIsChosenByOption) {
  write("bad.KVR", faulty_source);
  EXPECT_EQ(run({"--diagnostics=gnu", path("bad")}), exit_not_generated);
  EXPECT_NE(output.find("\n" + path("bad.KVR") + ":1:21: error: Invalid keyname nokey\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("******"), std::string::npos) << output;

  for (const std::string format : {"--diagnostics=dos", "--diagnostics=vim"}) {
    EXPECT_EQ(run({format, path("bad")}), exit_not_generated);
    EXPECT_NE(output.find("****** Error: Invalid keyname nokey  ******"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("Unknown option") != std::string::npos, format.ends_with("vim"))
        << output;
  }
}

TEST_F(Driver, OptionsAndNames) {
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
  const row rows[] = {
      {{"-x", path("a")}, "", "a.COM", "Unknown option -x\n"},
      {{path("a"), path("b")}, "", "a.COM", "End Compilation"},
      {{path("lotus.txt")}, "", "lotus.COM", "Generated Menu Data"},
      {{path("MENU-FOR-LOTUS")}, "", "MENU-FOR-LOTUS.COM", "Generated Menu Data"},
      {{path("my.dir/sub")}, "", "my.dir/sub.COM", "Generated Menu Data"},  // lower-case .kvr
      {{"/l"}, path("a") + " menu\n", "a.COM", "Source filename [.KVR]: "},
  };
  for (const row& r : rows) {
    EXPECT_EQ(run(r.args, r.typed), exit_generated) << output;
    EXPECT_TRUE(exists(r.produced)) << r.produced;
    EXPECT_NE(output.find(r.printed), std::string::npos) << output;
    fs::remove(folder_ / r.produced);
  }
}

TEST_F(Driver, MissingSource) {
  EXPECT_EQ(run({path("absent")}), exit_not_generated);
  EXPECT_NE(output.find("Input file " + path("absent.KVR") + " cannot be opened.\n"),
            std::string::npos);
  fs::create_directories(folder_ / "folder.KVR");
  EXPECT_EQ(run({path("folder")}), exit_not_generated);
  EXPECT_NE(output.find("Input file " + path("folder.KVR") + " cannot be opened.\n"),
            std::string::npos);
  fs::remove(folder_ / "folder.KVR");
  EXPECT_EQ(run({}, ""), exit_not_generated);  // end of input: the empty name
  EXPECT_NE(output.find("Input file .KVR cannot be opened.\n"), std::string::npos);
  EXPECT_EQ(file_count(), 0u);
}

TEST_F(Driver, FailedCompileKeepsTheEarlierProgram) {
  write("menu.KVR", clean_source);
  ASSERT_EQ(run({path("menu")}), exit_generated);
  const std::string earlier = read("menu.COM");
  write("menu.KVR", faulty_source);
  EXPECT_EQ(run({path("menu")}), exit_not_generated);
  EXPECT_NE(output.find("End Compilation:  1 Error.  No Warnings.\nMenu data not generated.\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(read("menu.COM"), earlier);
  EXPECT_EQ(file_count(), 2u);  // no temporary file is left behind
}

TEST_F(Driver, FailedCompileLeavesNoProgram) {
  write("menu.KVR", faulty_source);
  EXPECT_EQ(run({path("menu")}), exit_not_generated);
  EXPECT_FALSE(exists("menu.COM"));
  EXPECT_EQ(file_count(), 1u);
}

TEST_F(Driver, UnwritableOutputIsAnError) {
  write("menu.KVR", clean_source);
  fs::create_directories(folder_ / "menu.COM");  // a folder cannot be replaced by a file
  EXPECT_EQ(run({path("menu")}), exit_not_generated);
  EXPECT_NE(output.find("****** Error: Output file " + path("menu.COM") + " cannot be written"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("Menu data not generated.\n"), std::string::npos);
  EXPECT_EQ(file_count(), 2u);

  EXPECT_EQ(run({path("nowhere/menu.kvr")}), exit_not_generated);
  EXPECT_NE(output.find("Input file"), std::string::npos);
}

TEST_F(Driver, WarningsCountedInSummary) {
  write("w.KVR", "cursor () cursor () comment ('x')");
  EXPECT_EQ(run({path("w")}), exit_generated);
  EXPECT_NE(output.find("End Compilation:  No Errors.  2 Warnings.\nGenerated Menu Data:  "),
            std::string::npos)
      << output;
}

TEST_F(Driver, ReadsDosTextFiles) {
  write("dos.KVR", "comment ('a')\r\ncomment ('b')\r\n\x1Agarbage that is never read (");
  EXPECT_EQ(run({path("dos")}), exit_generated) << output;
  const std::string program = read("dos.COM");
  EXPECT_EQ(program.substr(program.size() - 7), "a\r\nb\r\n$");
}

TEST_F(Driver, HelpAndVersion) {
  EXPECT_EQ(run({"--version"}), exit_generated);
  EXPECT_EQ(output, "KVR menu compiler " PROGRAM_VERSION "\n");
  EXPECT_EQ(run({"--help"}), exit_generated);
  EXPECT_NE(output.find("Usage: kvr"), std::string::npos);
}

}  // namespace
}  // namespace kvr
