// Every application of the installer's table, installed by INSTALL.EXE (as INSTMEM.EXE) in one
// DOSBox session and by kvr-install with the same words and answers. Each case installs into a
// folder of its own on drive B:; the cases spread the graphics drivers, the ports, /M, answers
// given in the dialogue and files already on the destination over the table. Both runs of a case
// leave the same files byte for byte, end with the same status and print the same transcript,
// and the files are those the case expects.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/dos/dosbox_run.h"
#include "tests/dos/install_runs.h"
#include "tests/release/release_support.h"
#include "tests/support/files.h"

namespace kvr::release_test {
namespace {

namespace fs = std::filesystem;

using files_before = std::vector<std::pair<std::string, std::string>>;

struct application_case {
  // "{B}" stands for the case's destination B:Tnn, "{b}" for the same in lower case.
  const char* words;
  const char* answers;
  // The destination's file names afterwards, blank-separated, in any order; null when the
  // destination stays as it was.
  const char* files;
  // AUTOEXEC.BAT's last line and MOUSE.BAT's first line, "#" standing for the menu memory
  // figure; empty when the run writes no such file.
  const char* autoexec = "";
  const char* driver_line = "";
  files_before before = {};
  int status = 0;
};

const files_before both_autoexec_files = {{"AUTOEXEC.BAT", "PATH C:\\\r\n"},
                                          {"AUTOEXEC.OLD", "an older back-up\r\n"}};

// The 23 names of the application table, in its order, then two runs that stop before changing
// anything. IBM and Hercules graphics, each port, /M (also as -m), options inside answers and in
// front of the application, a wrong option and a wrong drive, answers that end early (every
// question then takes its default) and the back-ups all occur. No case leaves the port to the
// search: a DOS script cannot answer it, the mouse can (install_program_dos_test.cpp).
const std::vector<application_case> cases = {
    {.words = "LOTUS {B}",
     .answers = "Y\n\n",
     .files = "AUTOEXEC.BAT M_LOTUS.COM MOUSE.BAT TALVORIN.COM V_KVRIBM.BIN",
     .autoexec = "MOUSE LOTUS",
     .driver_line = "TALVORIN /1 /m:# V_KVRIBM.BIN"},
    {.words = "",
     .answers = "multiplan\n{B}\n\n",
     .files = "AUTOEXEC.BAT M_MP80.COM MOUSE.BAT TALVORIN.COM",
     .autoexec = "MOUSE MP80",
     .driver_line = "TALVORIN /1 /m:#"},
    {.words = "MP80 {B} /2",
     .answers = "N\nY\n\n",
     .files = "AUTOEXEC.BAT M_MP80.COM MOUSE.BAT TALVORIN.COM V_KVRHGC.BIN",
     .autoexec = "MOUSE MP80",
     .driver_line = "TALVORIN /2 /m:# V_KVRHGC.BIN"},
    {.words = "PE {B} /M",
     .answers = "N\nN\n\n",
     .files = "M_PE.COM MOUSE.BAT OLDPE.PRO OLDPE1.PRO PE.HLP PE.PRO TALVORIN.COM",
     .driver_line = "TALVORIN /1 /m:#",
     .before = {{"PE.PRO", "the user's profile\r\n"}, {"OLDPE.PRO", "an older profile\r\n"}}},
    {.words = "",
     .answers = "VISICALC/2\n{B}\nN\nY\n\n",
     .files = "AUTOEXEC.BAT M_VC80.COM MOUSE.BAT TALVORIN.COM V_KVRHGC.BIN",
     .autoexec = "MOUSE VC80",
     .driver_line = "TALVORIN /2 /m:# V_KVRHGC.BIN"},
    {.words = "VC80 {B} /D",
     .answers = "Y\n\n",
     .files = "AUTOEXEC.BAT M_VC80.COM MOUSE.BAT TALVORIN.COM V_KVRIBM.BIN",
     .autoexec = "MOUSE VC80",
     .driver_line = "TALVORIN /D /m:# V_KVRIBM.BIN"},
    {.words = "SUPERCALC {B}",
     .answers = "N\nN\n\n",
     .files = "AUTOEXEC.BAT AUTOEXEC.OLD M_SC3.COM MOUSE.BAT TALVORIN.COM",
     .autoexec = "MOUSE SC3",
     .driver_line = "TALVORIN /1 /m:#",
     .before = {{"AUTOEXEC.BAT", "PATH C:\\\r\n"}}},
    {.words = "SC3 {B} /1",
     .answers = "Y\n\n",
     .files = "AUTOEXEC.BAT M_SC3.COM MOUSE.BAT TALVORIN.COM V_KVRIBM.BIN",
     .autoexec = "MOUSE SC3",
     .driver_line = "TALVORIN /1 /m:# V_KVRIBM.BIN"},
    // "/2" alone is an empty application name; WRITE is then tried and chosen.
    {.words = "/2 WRITE {B}",
     .answers = "N\nN\n\n",
     .files = "AUTOEXEC.BAT M_WRITE.COM MOUSE.BAT TALVORIN.COM",
     .autoexec = "MOUSE WRITE",
     .driver_line = "TALVORIN /2 /m:#"},
    {.words = "VW {B} -m",
     .answers = "N\nY\n\n",
     .files = "M_VW.COM MOUSE.BAT TALVORIN.COM V_KVRHGC.BIN",
     .driver_line = "TALVORIN /1 /m:# V_KVRHGC.BIN"},
    {.words = "wordstar {b} /D /M",
     .answers = "Y\n\n",
     .files = "M_WS.COM MOUSE.BAT TALVORIN.COM V_KVRIBM.BIN",
     .driver_line = "TALVORIN /D /m:# V_KVRIBM.BIN"},
    // /D typed as the answer to a graphics question still changes the port.
    {.words = "WS {B}",
     .answers = "/D\nN\n\n",
     .files = "AUTOEXEC.BAT M_WS.COM MOUSE.BAT TALVORIN.COM",
     .autoexec = "MOUSE WS",
     .driver_line = "TALVORIN /D /m:#"},
    {.words = "WP {B} /X",
     .answers = "N\nN\n\n",
     .files = "AUTOEXEC.BAT M_WP.COM MOUSE.BAT TALVORIN.COM",
     .autoexec = "MOUSE WP",
     .driver_line = "TALVORIN /1 /m:#"},
    // Both AUTOEXEC files there: answer 1 deletes AUTOEXEC.BAT and keeps AUTOEXEC.OLD.
    {.words = "MICROSOFT {B} /D",
     .answers = "N\nN\n\n1\n",
     .files = "AUTOEXEC.BAT AUTOEXEC.OLD DOZEZOR.COM",
     .autoexec = "DOZEZOR /D",
     .before = both_autoexec_files},
    {.words = "DOZEZOR {B} /2",
     .answers = "Y\n\n",
     .files = "AUTOEXEC.BAT DOZEZOR.COM V_KVRIBM.BIN",
     .autoexec = "DOZEZOR /2"},
    {.words = "FC {B}",
     .answers = "N\nN\n\n",
     .files = "AUTOEXEC.BAT M_FC.COM MOUSE.BAT TALVORIN.COM",
     .autoexec = "MOUSE FC",
     .driver_line = "TALVORIN /1 /m:#"},
    // A wrong drive is asked again; no AUTOEXEC.BAT; the answers end at the port question.
    {.words = "",
     .answers = "FLASHCALC\nbogus\n{b}\nN\n",
     .files = "M_FC.COM MOUSE.BAT TALVORIN.COM",
     .driver_line = "TALVORIN /1 /m:#"},
    {.words = "DBASE {B}",
     .answers = "N\nY\n\n",
     .files = "AUTOEXEC.BAT M_DBASE.COM MOUSE.BAT TALVORIN.COM V_KVRHGC.BIN",
     .autoexec = "MOUSE DBASE",
     .driver_line = "TALVORIN /1 /m:# V_KVRHGC.BIN"},
    {.words = "",
     .answers = "SYMPHONY/D\n{B}\nY\n\n",
     .files = "AUTOEXEC.BAT M_ACCESS.COM MOUSE.BAT TALVORIN.COM V_KVRIBM.BIN",
     .autoexec = "MOUSE ACCESS",
     .driver_line = "TALVORIN /D /m:# V_KVRIBM.BIN"},
    {.words = "ACCESS {B} /2",
     .answers = "N\nN\n\n",
     .files = "AUTOEXEC.BAT M_ACCESS.COM MOUSE.BAT TALVORIN.COM",
     .autoexec = "MOUSE ACCESS",
     .driver_line = "TALVORIN /2 /m:#"},
    {.words = "FRAMEWORK {B}",
     .answers = "N\nY\n\n",
     .files = "AUTOEXEC.BAT M_FW.COM MOUSE.BAT TALVORIN.COM V_KVRHGC.BIN",
     .autoexec = "MOUSE FW",
     .driver_line = "TALVORIN /1 /m:# V_KVRHGC.BIN /v:0"},
    {.words = "FW {B} /D",
     .answers = "Y\n\n",
     .files = "AUTOEXEC.BAT M_FW.COM MOUSE.BAT TALVORIN.COM V_KVRIBM.BIN",
     .autoexec = "MOUSE FW",
     .driver_line = "TALVORIN /D /m:# V_KVRIBM.BIN"},
    // The user's PLAIN.COM is kept as OLDPLAIN.COM.
    {.words = "PLAIN {B}",
     .answers = "N\nN\n\n",
     .files = "AUTOEXEC.BAT M_PLAIN.COM MOUSE.BAT OLDPLAIN.COM PLAIN.COM TALVORIN.COM",
     .autoexec = "MOUSE PLAIN",
     .driver_line = "TALVORIN /1 /m:#",
     .before = {{"PLAIN.COM", "the user's own PLAIN\r\n"}}},
    // Ctrl-C at the continue key: status 0, nothing written.
    {.words = "LOTUS {B}", .answers = "N\nN\n\x03\n", .files = nullptr},
    // Both AUTOEXEC files there and the clash question answered 3: status 1, nothing changed.
    {.words = "LOTUS {B}",
     .answers = "N\nN\n\n3\n",
     .files = nullptr,
     .before = both_autoexec_files,
     .status = 1},
};

// The case's folder on drive B:.
std::string folder_name(std::size_t index) {
  const std::string number = std::to_string(index + 1);
  return (number.size() < 2 ? "T0" : "T") + number;
}

std::string lower_case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The words or answers with the case's destination in place of "{B}" and "{b}".
std::string with_destination(std::string text, const std::string& folder) {
  const std::string drive = "B:" + folder;
  for (const auto& [mark, value] : {std::pair{"{B}", drive}, std::pair{"{b}", lower_case(drive)}}) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
      text.replace(at, 3, value);
    }
  }
  return text;
}

// A case as a failure message shows it.
std::string described(const application_case& run_case, const std::string& folder) {
  std::string answers;
  for (const char c : with_destination(run_case.answers, folder)) {
    answers += c == '\n' ? std::string("\\n") : c == '\x03' ? std::string("^C") : std::string(1, c);
  }
  const std::string words = with_destination(run_case.words, folder);
  return "INSTALL" + (words.empty() ? "" : " " + words) + " with answers \"" + answers +
         "\" into " + folder;
}

std::vector<std::string> names_of(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& [name, contents] : files) names.push_back(name);
  return names;
}

std::vector<std::string> sorted_words(const std::string& text) {
  std::istringstream words(text);
  std::vector<std::string> sorted{std::istream_iterator<std::string>(words),
                                  std::istream_iterator<std::string>()};
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

// The same names, and each file the same bytes as the `expected` one; a difference is told by
// its name and place.
void expect_same_files(const std::map<std::string, std::string>& on_dos,
                       const std::map<std::string, std::string>& expected,
                       const std::string& expected_from) {
  EXPECT_EQ(names_of(on_dos), names_of(expected)) << "files after INSTALL, " << expected_from;
  for (const auto& [name, bytes] : on_dos) {
    const auto other = expected.find(name);
    if (other == expected.end() || other->second == bytes) continue;
    const auto differs =
        std::mismatch(bytes.begin(), bytes.end(), other->second.begin(), other->second.end());
    ADD_FAILURE() << name << " differs from " << expected_from << " at offset "
                  << (differs.first - bytes.begin()) << " (" << bytes.size() << " bytes against "
                  << other->second.size() << ")";
  }
}

std::string figure_hidden(const std::string& text) {
  static const std::regex figure("/m:-?[0-9]+");
  return std::regex_replace(text, figure, "/m:#");
}

// What one case's two runs left behind.
struct case_outcome {
  std::string dos_transcript;
  int dos_status = -1;
  memory_use memory;
  command_run host;
};

void expect_same_installation(const application_case& run_case, const case_outcome& outcome,
                              const fs::path& on_dos, const fs::path& on_host) {
  EXPECT_EQ(outcome.host.status, run_case.status) << outcome.host.output;
  EXPECT_EQ(outcome.dos_status, outcome.host.status) << "INSTALL's errorlevel";
  EXPECT_EQ(outcome.dos_transcript, outcome.host.output);
  const std::map<std::string, std::string> files = folder_files(on_dos);
  expect_same_files(files, folder_files(on_host), "after kvr-install");
  if (run_case.files == nullptr) {
    std::map<std::string, std::string> before(run_case.before.begin(), run_case.before.end());
    expect_same_files(files, before, "before");
    return;
  }
  EXPECT_EQ(names_of(files), sorted_words(run_case.files));
  const std::string autoexec = std::string(run_case.autoexec);
  if (!autoexec.empty()) {
    EXPECT_EQ(read_file(on_dos / "AUTOEXEC.BAT"), "DATE\r\nTIME\r\n" + autoexec + "\x1A");
  }
  const std::string driver_line = std::string(run_case.driver_line);
  if (!driver_line.empty()) {
    EXPECT_EQ(figure_hidden(read_file(on_dos / "MOUSE.BAT")),
              driver_line + "\r\nM_%1\r\n%1 %2\x1A");
  }
}

// Gives each case its folder on both drives B:, with the files it starts from, and its answers
// on C:; returns the batch file that runs every case under DOS and records its errorlevel.
std::string prepare_cases(const fs::path& drive_c, const fs::path& dos_b, const fs::path& host_b) {
  std::string installations;
  fs::create_directories(drive_c);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string folder = folder_name(i);
    for (const fs::path& root : {dos_b, host_b}) {
      fs::create_directories(root / folder);
      for (const auto& [name, contents] : cases[i].before) {
        write_file(root / folder / name, contents);
      }
    }
    write_file(drive_c / (folder + ".ANS"), with_destination(cases[i].answers, folder));
    installations += "INSTMEM " + with_destination(cases[i].words, folder) + " < C:\\" + folder +
                     ".ANS > C:\\" + folder + ".OUT\r\n";
    for (const std::string& command : errorlevel_commands("C:\\" + folder + ".LVL", 2)) {
      installations += command + "\r\n";
    }
  }
  return installations;
}

TEST(every_application_under_dos, installs_the_files_that_kvr_install_does) {
  const test_release release;
  ASSERT_EQ(release.made().status, 0) << release.made().output;
  const temporary_folder work("kvr_dos_every_application");
  const fs::path drive_c = work.path() / "c";
  const fs::path dos_b = work.path() / "dos";
  const fs::path host_b = work.path() / "host";
  // The installations run from a batch file on C:, as DOSBox's own start-up commands have room
  // for a few dozen lines only.
  write_file(drive_c / "INSTALLS.BAT", prepare_cases(drive_c, dos_b, host_b));
  const std::vector<std::string> commands = {"mount a \"" + release.folder().string() + "\"",
                                             "mount b \"" + dos_b.string() + "\"",
                                             "a:", "call C:\\INSTALLS.BAT"};
  const std::map<std::string, std::string> release_before = folder_files(release.folder());

  const auto started = std::chrono::steady_clock::now();
  const dosbox_outcome session = run_in_dosbox(drive_c, commands, std::chrono::seconds(120));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::cout << "DOSBox ran " << cases.size() << " installations in " << took.count() << " s\n";
  ASSERT_TRUE(session.finished) << session.problem << "\n" << session.log;

  memory_use most;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string folder = folder_name(i);
    SCOPED_TRACE(described(cases[i], folder));
    case_outcome outcome;
    outcome.dos_transcript = without_carriage_returns(read_file(drive_c / (folder + ".OUT")));
    outcome.memory = take_memory_report(outcome.dos_transcript);
    outcome.dos_status = read_errorlevel(drive_c / (folder + ".LVL"));
    outcome.host =
        run_kvr_install(release.folder(), host_b, with_destination(cases[i].words, folder),
                        drive_c / (folder + ".ANS"));
    expect_same_installation(cases[i], outcome, dos_b / folder, host_b / folder);
    EXPECT_GE(outcome.memory.heap, 0) << "no memory report";
    most = {std::max(most.heap, outcome.memory.heap), outcome.memory.heap_size,
            std::max(most.stack, outcome.memory.stack), outcome.memory.stack_size};
  }
  std::cout << "Largest use: heap " << most.heap << " of " << most.heap_size << " bytes, stack "
            << most.stack << " of " << most.stack_size << " bytes\n";
  expect_memory_to_spare(most);
  EXPECT_EQ(folder_files(release.folder()), release_before) << "the release disk was changed";
}

}  // namespace
}  // namespace kvr::release_test
