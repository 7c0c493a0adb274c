// KVR.EXE under DOSBox beside the host's kvr, all in one DOSBox session: every
// example and test source compiled with and without the listing, the prompt,
// the options, sources grown until the compiler's memory runs out, a full
// disk, Ctrl-Break while the program is written and the old-processor refusal. The runs use
// KVRMEM.EXE (KVR.EXE reporting its heap and stack use at its end), except the last, which runs
// KVR86.EXE (KVR.EXE taking the old-processor path). The host runs the same
// words in a copy of the same folder; what each prints (CR LF read as LF),
// its exit status and the files it leaves must be the same.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/dos/dosbox_run.h"
#include "tests/dos/install_runs.h"
#include "tests/release/release_support.h"
#include "tests/support/files.h"

namespace kvr::release_test {
namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// What a DOS program prints, its CR LF line ends read as LF.
std::string as_host_text(const std::string& text) {
  return std::regex_replace(text, std::regex("\r\n"), "\n");
}

// LOTUS.KVR with its menus there `copies` times: each copy's labels carry the
// copy's number, and each copy's main menu leads to the next copy's.
std::string grown_example(int copies) {
  const std::string lotus = read_file(example_source("LOTUS"));
  const std::size_t start = lotus.find("main: menu(");
  const std::string menus = lotus.substr(start);
  std::vector<std::string> labels;
  static const std::regex definition("(^|\n)(\\w+): *menu\\(");
  for (std::sregex_iterator at(menus.begin(), menus.end(), definition), end; at != end; ++at) {
    labels.push_back((*at)[2]);
  }
  const auto label = [](const std::string& name, int copy) {
    return copy == 1 ? name : name + "_" + std::to_string(copy);
  };
  std::string grown = lotus.substr(0, start);
  for (int copy = 1; copy <= copies; ++copy) {
    std::string text = menus;
    for (const std::string& name : labels) {
      text = std::regex_replace(text, std::regex("\\b" + name + "\\b"), label(name, copy));
    }
    if (copy < copies) {
      const std::string title = label("main", copy) + ": menu(title('1-2-3')";
      text.insert(text.find(title) + title.size(),
                  "\n  item('More...', menu(" + label("main", copy + 1) + "))");
    }
    grown += text;
  }
  return grown;
}

struct named_source {
  std::string dos_name;  // NAME.KVR
  fs::path origin;       // the file in the repository
};

// Every example and test source, under a DOS name of its own: the examples
// keep theirs, the others are numbered.
std::vector<named_source> test_sources() {
  std::vector<named_source> sources;
  for (const std::string& name : file_names(KVR_EXAMPLE_FOLDER)) {
    if (fs::path(name).extension() == ".KVR") {
      sources.push_back({name, fs::path(KVR_EXAMPLE_FOLDER) / name});
    }
  }
  int number = 10;
  for (const char* folder : {"golden", "fuzz/seeds", "readback", "editor"}) {
    const fs::path path = fs::path(KVR_TESTS_FOLDER) / folder;
    for (const std::string& name : file_names(path)) {
      const std::string extension = fs::path(name).extension().string();
      if (extension != ".kvr" && extension != ".KVR") continue;
      sources.push_back({"T" + std::to_string(number++) + ".KVR", path / name});
    }
  }
  return sources;
}

// The DOS name of a test source, without its extension.
std::string dos_name_of(const std::vector<named_source>& sources, const fs::path& origin) {
  for (const named_source& source : sources) {
    if (source.origin == fs::path(KVR_TESTS_FOLDER) / origin) {
      return source.dos_name.substr(0, source.dos_name.find('.'));
    }
  }
  ADD_FAILURE() << origin << " is not among the test sources";
  return "";
}

// A source with errors, whose earlier program must stay as it was.
const fs::path faulty_source = "golden/error_on_line_12.kvr";

struct run_result {
  std::string output;         // LF line ends, the memory report taken off
  bool dos_line_ends = true;  // every LF printed came after a CR
  int status = -1;
  memory_use memory;
};

// One run of a DOS program in a folder of drive C: (or on drive B:), with
// `input` on its standard input; where `host` is set, kvr runs the same
// words in the host's copy of the folder.
struct planned_run {
  std::string folder;
  std::string program;
  std::string words;
  std::string input;
  bool host = true;
  std::string before = {};  // a command run first
};

// The grown sources, from `first_copies` to `last_copies`, and one far too large.
constexpr int first_copies = 6;
constexpr int last_copies = 11;
constexpr int far_too_many_copies = 30;
// So many copies fit at least (about 44 KB of source): each label also keeps
// the places its reports name.
constexpr int copies_that_fit = 8;

const std::string earlier_program = "an earlier menu program\r\n";

class compiler_under_dos : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = std::make_unique<session>(); }
  static void TearDownTestSuite() { session_.reset(); }

  struct session {
    session();
    run_result dos(std::size_t run) const;
    run_result host(std::size_t run) const;

    temporary_folder drive_c{"kvr_dos_compiler"};
    temporary_folder host_side{"kvr_host_compiler"};
    fs::path drive_b;
    std::vector<named_source> sources = test_sources();
    std::string faulty = dos_name_of(sources, faulty_source);
    std::vector<planned_run> runs;
    std::vector<run_result> host_results;
    dosbox_outcome outcome;
  };

  static const session& runs() { return *session_; }
  // The first run planned with these words in this folder.
  static std::size_t run_of(const std::string& folder, const std::string& words) {
    const auto& planned = session_->runs;
    for (std::size_t i = 0; i < planned.size(); ++i) {
      if (planned[i].folder == folder && planned[i].words == words) return i;
    }
    ADD_FAILURE() << "no run of " << words << " in " << folder;
    return 0;
  }
  static fs::path dos_folder(const std::string& folder) {
    return session_->drive_c.path() / folder;
  }
  static fs::path host_folder(const std::string& folder) {
    return session_->host_side.path() / folder;
  }

  void SetUp() override {
    ASSERT_TRUE(session_->outcome.finished) << session_->outcome.problem << "\n"
                                            << session_->outcome.log;
  }

 private:
  static inline std::unique_ptr<session> session_;
};

std::string run_id(std::size_t run) { return "R" + std::to_string(100 + run); }

std::string grown_name(int copies) {
  return "G" + std::string(copies < 10 ? "0" : "") + std::to_string(copies);
}

// A nearly full 360 KB floppy with LOTUS.KVR and an earlier LOTUS.COM on it.
fs::path nearly_full_floppy(const fs::path& folder) {
  const fs::path image = folder / "FULL.IMG";
  const fs::path files = folder / "floppy";
  fs::create_directory(files);
  write_file(files / "LOTUS.KVR", read_file(example_source("LOTUS")));
  write_file(files / "LOTUS.COM", earlier_program);
  // 362,496 bytes free on the empty floppy; both files take 8 KB, and 2 KB are left.
  write_file(files / "FILLER.DAT", std::string(362496 - 8192 - 2048, 'x'));
  const command_run made = run_command(shell_quoted(KVR_INSTALL_PROGRAM) + " --new-disk " +
                                       shell_quoted(image.string()) + " 360");
  EXPECT_EQ(made.status, 0) << made.output;
  const command_run copied =
      run_mtools("MTOOLS_NO_VFAT=1 mcopy -i " + shell_quoted(image.string()) + " " +
                 shell_quoted((files / "LOTUS.KVR").string()) + " " +
                 shell_quoted((files / "LOTUS.COM").string()) + " " +
                 shell_quoted((files / "FILLER.DAT").string()) + " ::");
  EXPECT_EQ(copied.status, 0) << copied.output;
  return image;
}

compiler_under_dos::session::session() {
  const fs::path c = drive_c.path();
  for (const char* folder : {"N", "L", "G", "K", "O", "D", "R"}) fs::create_directory(c / folder);
  for (const named_source& source : sources) {
    const std::string text = read_file(source.origin);
    write_file(c / "N" / source.dos_name, text);
    write_file(c / "L" / source.dos_name, text);
  }
  write_file(c / "N" / (faulty + ".COM"), earlier_program);
  for (int copies = first_copies; copies <= last_copies; ++copies) {
    write_file(c / "G" / (grown_name(copies) + ".KVR"), grown_example(copies));
  }
  write_file(c / "G" / "HUGE.KVR", grown_example(far_too_many_copies));
  write_file(c / "G" / "HUGE.COM", earlier_program);
  write_file(c / "K" / "LOTUS.KVR", read_file(example_source("LOTUS")));
  write_file(c / "K" / "LOTUS.COM", earlier_program);
  write_file(c / "O" / "LOTUS.KVR", read_file(example_source("LOTUS")));
  fs::copy(c / "N", host_side.path() / "N", fs::copy_options::recursive);
  fs::copy(c / "L", host_side.path() / "L", fs::copy_options::recursive);
  fs::copy(c / "G", host_side.path() / "G", fs::copy_options::recursive);
  fs::copy_file(DOS_COMPILER_MEMORY_REPORT, c / "KVRMEM.EXE");
  fs::copy_file(DOS_COMPILER_OLD_PROCESSOR, c / "KVR86.EXE");
  fs::copy_file(KVR_BREAK_ON_WRITE, c / "BREAKER.COM");
  drive_b = nearly_full_floppy(host_side.path());

  for (const named_source& source : sources) {
    const std::string name = source.dos_name.substr(0, source.dos_name.find('.'));
    runs.push_back({"N", "KVRMEM", name, ""});
    runs.push_back({"L", "KVRMEM", "-l " + name, ""});
  }
  runs.push_back({"N", "KVRMEM", "", "LOTUS\r\n"});
  runs.push_back({"N", "KVRMEM", "/L", "WP.KVR and more words\r\n"});
  runs.push_back({"N", "KVRMEM", "", ""});
  runs.push_back({"N", "KVRMEM", "-x WS -L", ""});
  runs.push_back({"N", "KVRMEM", "ABSENT", ""});
  runs.push_back({"N", "KVRMEM", "LOTUS.COM", ""});
  runs.push_back({"N", "KVRMEM", "LOTUS.COMX", "", false});  // DOS opens LOTUS.COM
  for (int copies = first_copies; copies <= last_copies; ++copies) {
    runs.push_back({"G", "KVRMEM", grown_name(copies), "", false});
  }
  runs.push_back({"G", "KVRMEM", "HUGE", "", false});
  runs.push_back({"B", "KVRMEM", "LOTUS", "", false});
  runs.push_back({"K", "KVRMEM", "LOTUS", "", false, "C:\\BREAKER.COM"});
  runs.push_back({"O", "KVR86", "LOTUS", "", false});
  // Devices, which would be read for ever; CON with standard input redirected.
  runs.push_back({"D", "KVRMEM", "NUL", "", false});
  runs.push_back({"D", "KVRMEM", "CON", "LOTUS\r\n", false});

  write_file(c / "RUN.BAT",
             "@echo off\r\n"
             "C:\\%2.EXE %3 %4 %5 < C:\\R\\%1.IN > C:\\R\\%1.OUT\r\n"
             "echo errorlevel > C:\\R\\%1.LVL\r\n"
             "if not errorlevel 1 echo 0 >> C:\\R\\%1.LVL\r\n"
             "if errorlevel 1 echo 1 >> C:\\R\\%1.LVL\r\n"
             "if errorlevel 10 echo 10 >> C:\\R\\%1.LVL\r\n");
  std::vector<std::string> commands = {"imgmount b \"" + drive_b.string() + "\" -t floppy"};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const planned_run& run = runs[i];
    write_file(c / "R" / (run_id(i) + ".IN"), run.input);
    commands.push_back(run.folder == "B" ? "b:" : "c:");
    if (run.folder != "B") commands.push_back("cd \\" + run.folder);
    if (!run.before.empty()) commands.push_back(run.before);
    commands.push_back("call C:\\RUN.BAT " + run_id(i) + " " + run.program + " " + run.words);
  }
  commands.push_back("c:");
  outcome = run_in_dosbox(c, commands, std::chrono::seconds(120));

  host_results.resize(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const planned_run& run = runs[i];
    if (!run.host) continue;
    const fs::path input = host_side.path() / (run_id(i) + ".IN");
    write_file(input, run.input);
    const command_run host_run =
        run_command("cd " + shell_quoted((host_side.path() / run.folder).string()) + " && " +
                    shell_quoted(KVR_PROGRAM) + " " + run.words + " < " +
                    shell_quoted(input.string()) + " 2>/dev/null");
    host_results[i].output = host_run.output;
    host_results[i].status = host_run.status;
  }
}

run_result compiler_under_dos::session::dos(std::size_t run) const {
  const fs::path results = drive_c.path() / "R";
  run_result result;
  const std::string printed = read_file(results / (run_id(run) + ".OUT"));
  result.output = as_host_text(printed);
  // Each CR LF read as LF is one byte shorter.
  result.dos_line_ends = printed.size() - result.output.size() ==
                         static_cast<std::size_t>(std::count(printed.begin(), printed.end(), '\n'));
  result.memory = take_memory_report(result.output);
  result.status = read_errorlevel(results / (run_id(run) + ".LVL"));
  return result;
}

run_result compiler_under_dos::session::host(std::size_t run) const { return host_results[run]; }

std::string describe(const planned_run& run) {
  return run.program + " " + run.words + " in " + run.folder;
}

TEST_F(compiler_under_dos, prints_and_ends_as_the_host_kvr_does) {
  for (std::size_t i = 0; i < runs().runs.size(); ++i) {
    const planned_run& run = runs().runs[i];
    if (!run.host) continue;
    const run_result dos = runs().dos(i);
    const run_result host = runs().host(i);
    EXPECT_EQ(dos.output, host.output) << describe(run);
    EXPECT_EQ(dos.status, host.status) << describe(run);
    EXPECT_TRUE(dos.dos_line_ends) << describe(run) << ": a line ends in LF alone";
    EXPECT_GE(dos.memory.heap, 0) << describe(run) << ": no memory report";
  }
  // The cases that show each behaviour.
  EXPECT_THAT(runs().dos(run_of("N", "LOTUS")).output,
              EndsWith("End Compilation:  No Errors.  No Warnings.\n"
                       "Generated Menu Data:  4963 Bytes.\n"));
  EXPECT_THAT(runs().dos(run_of("L", "-l " + runs().faulty)).output,
              HasSubstr("  12.\treversevideo (maybe)\n    \t              ^\n"));
  EXPECT_THAT(runs().dos(run_of("N", "")).output, HasSubstr("Source filename [.KVR]: "));
  EXPECT_THAT(runs().dos(run_of("N", "-x WS -L")).output, HasSubstr("Unknown option -x\n"));
  EXPECT_THAT(runs().dos(run_of("N", "ABSENT")).output,
              HasSubstr("Input file ABSENT.KVR cannot be opened.\n"));
  EXPECT_EQ(runs().dos(run_of("N", "ABSENT")).status, 1);
  for (const char* words : {"LOTUS.COM", "LOTUS.COMX"}) {
    const run_result dos = runs().dos(run_of("N", words));
    EXPECT_THAT(dos.output,
                HasSubstr("Output file LOTUS.COM is the source file; nothing written.\n"))
        << words;
    EXPECT_EQ(dos.status, 1) << words;
  }
}

// A device is no source: it is refused before anything is written, so no
// temporary file is made, let alone left.
TEST_F(compiler_under_dos, refuses_a_device_as_its_source) {
  for (const std::string device : {"NUL", "CON"}) {
    const run_result dos = runs().dos(run_of("D", device));
    EXPECT_THAT(dos.output, HasSubstr("Input file " + device + ".KVR cannot be opened.\n"))
        << device;
    EXPECT_EQ(dos.status, 1) << device;
  }
  EXPECT_THAT(file_names(dos_folder("D")), ::testing::IsEmpty());
}

// The menu programs byte for byte, and nothing else: no temporary file is left.
TEST_F(compiler_under_dos, leaves_the_files_that_the_host_kvr_leaves) {
  for (const char* folder : {"N", "L"}) {
    EXPECT_EQ(folder_files(dos_folder(folder)), folder_files(host_folder(folder))) << folder;
  }
  EXPECT_THAT(file_names(dos_folder("N")), ::testing::Contains("LOTUS.COM"));
  EXPECT_EQ(read_file(dos_folder("N") / "LOTUS.COM"), read_file(built_menu_program("LOTUS")));
}

TEST_F(compiler_under_dos, source_with_errors_keeps_the_earlier_program) {
  const std::string faulty = runs().faulty;
  const run_result dos = runs().dos(run_of("N", faulty));
  EXPECT_EQ(dos.status, 1);
  EXPECT_THAT(dos.output, HasSubstr("****** Error: "));
  EXPECT_THAT(dos.output, EndsWith("Menu data not generated.\n"));
  EXPECT_EQ(read_file(dos_folder("N") / (faulty + ".COM")), earlier_program);
  EXPECT_FALSE(fs::exists(dos_folder("L") / (faulty + ".COM")));
}

// Grown until its definitions fill the heap: whatever fits is compiled as the
// host compiles it, and the first source that does not fit ends in the
// compiler's words for exhausted memory, with no program.
TEST_F(compiler_under_dos, compiles_what_fits_in_its_memory_and_stops_cleanly_after) {
  int largest = first_copies - 1;
  for (int copies = first_copies; copies <= last_copies; ++copies) {
    const std::string name = grown_name(copies);
    const run_result dos = runs().dos(run_of("G", name));
    const fs::path program = dos_folder("G") / (name + ".COM");
    if (dos.status == 0) {
      EXPECT_EQ(largest, copies - 1) << name << " fits, though a smaller source did not";
      largest = copies;
      const command_run host = run_command("cd " + shell_quoted(host_folder("G").string()) +
                                           " && " + shell_quoted(KVR_PROGRAM) + " " + name);
      EXPECT_EQ(dos.output, host.output) << name;
      EXPECT_EQ(read_file(program), read_file(host_folder("G") / (name + ".COM"))) << name;
      continue;
    }
    EXPECT_EQ(dos.status, 10) << name;
    EXPECT_THAT(dos.output, EndsWith("No more memory availableCompilation terminated")) << name;
    EXPECT_FALSE(fs::exists(program)) << name;
  }
  EXPECT_GE(largest, copies_that_fit);
  if (largest >= first_copies) {
    const std::string source = read_file(dos_folder("G") / (grown_name(largest) + ".KVR"));
    const auto count = [&](const char* pattern) {
      const std::regex words(pattern);
      return std::distance(std::sregex_iterator(source.begin(), source.end(), words), {});
    };
    std::cout << "Largest source compiled: " << grown_name(largest) << ".KVR, " << source.size()
              << " bytes: " << count(": *menu\\(") << " menus with " << count("item\\(")
              << " items, " << count(": *button\\(") << " buttons, " << count(": *cursor\\(")
              << " cursors\n";
  }
}

TEST_F(compiler_under_dos, far_too_large_source_keeps_the_earlier_program) {
  const run_result dos = runs().dos(run_of("G", "HUGE"));
  EXPECT_EQ(dos.status, 10);
  EXPECT_THAT(dos.output, EndsWith("No more memory availableCompilation terminated"));
  EXPECT_EQ(read_file(dos_folder("G") / "HUGE.COM"), earlier_program);
  for (const std::string& name : file_names(dos_folder("G"))) {
    EXPECT_NE(name.rfind("~KV", 0), 0u) << name << " was left behind";
  }
}

TEST_F(compiler_under_dos, full_disk_fails_the_write_and_keeps_the_earlier_program) {
  const run_result dos = runs().dos(run_of("B", "LOTUS"));
  EXPECT_EQ(dos.status, 1);
  EXPECT_THAT(dos.output, HasSubstr("****** Error: Output file LOTUS.COM cannot be written: No "
                                    "space left on device  ******\n"));
  EXPECT_THAT(dos.output, EndsWith("Menu data not generated.\n"));
  const fs::path image = runs().drive_b;
  EXPECT_EQ(image_file(image, "LOTUS.COM"), earlier_program);
  EXPECT_THAT(image_file_names(image),
              ::testing::ElementsAre("FILLER.DAT", "LOTUS.COM", "LOTUS.KVR"));
  const command_run check = check_image(image);
  EXPECT_EQ(check.status, 0) << check.output;
}

// The first write of the program meets Ctrl-Break, as if the user had pressed it.
TEST_F(compiler_under_dos, control_break_keeps_the_earlier_program) {
  const run_result dos = runs().dos(run_of("K", "LOTUS"));
  EXPECT_EQ(dos.status, 1);
  EXPECT_EQ(dos.output, "KVR menu compiler " PROGRAM_VERSION "\n");
  EXPECT_GE(dos.memory.heap, 0) << "the program did not end through its own way out";
  EXPECT_EQ(folder_files(dos_folder("K")), (std::map<std::string, std::string>{
                                               {"LOTUS.COM", earlier_program},
                                               {"LOTUS.KVR", read_file(example_source("LOTUS"))}}));
}

TEST_F(compiler_under_dos, old_processor_is_refused) {
  const run_result dos = runs().dos(run_of("O", "LOTUS"));
  EXPECT_EQ(dos.output, "This program needs an 80386 or a later processor.\n");
  EXPECT_EQ(dos.status, 1);
  EXPECT_FALSE(fs::exists(dos_folder("O") / "LOTUS.COM"));
}

// The deepest use of the heap and of the stack over every run. The grown
// sources fill the heap by design; the stack keeps room for the interrupts
// that borrow it.
TEST_F(compiler_under_dos, stack_keeps_room_to_spare) {
  memory_use deepest;
  for (std::size_t i = 0; i < runs().runs.size(); ++i) {
    if (runs().runs[i].program != "KVRMEM") continue;
    const memory_use use = runs().dos(i).memory;
    ASSERT_GE(use.heap, 0) << describe(runs().runs[i]) << ": no memory report";
    EXPECT_LT(use.stack, use.stack_size - 1024) << describe(runs().runs[i]);
    deepest.heap = std::max(deepest.heap, use.heap);
    deepest.heap_size = use.heap_size;
    deepest.stack = std::max(deepest.stack, use.stack);
    deepest.stack_size = use.stack_size;
  }
  std::cout << "KVR.EXE: heap " << deepest.heap << " of " << deepest.heap_size << " bytes, stack "
            << deepest.stack << " of " << deepest.stack_size << " bytes\n";
}

}  // namespace
}  // namespace kvr::release_test
