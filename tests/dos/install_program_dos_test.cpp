// INSTALL.EXE under DOSBox: the release folder (or KVR.IMG) as drive A:, the destination as
// drive B: (a folder, or a floppy image), the answers redirected from a file. Each run is set
// beside a run of kvr-install with the same words and answers on a copy of the same destination:
// the files written, the exit status and, where nothing differs between a PC and a host, the
// transcript are the same. The runs use INSTMEM.EXE, the same program reporting its heap and
// stack use at its end, except the run from KVR.IMG, which runs the INSTALL.EXE of the release
// disk itself.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/dos/dosbox_run.h"
#include "tests/dos/install_runs.h"
#include "tests/release/release_support.h"
#include "tests/support/files.h"

namespace kvr::release_test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A drive as DOSBox mounts it.
struct drive {
  fs::path path;
  bool image = false;
};

std::string mount(char letter, const drive& disk) {
  return disk.image
             ? std::string("imgmount ") + letter + " \"" + disk.path.string() + "\" -t floppy"
             : std::string("mount ") + letter + " \"" + disk.path.string() + "\"";
}

struct install_run {
  std::string transcript;  // line ends as LF
  int status = -1;
  memory_use memory;
};

// A mouse on the far end of DOSBox's second serial port: a server on the loopback address that
// DOSBox connects to, sending a three-byte packet every 50 ms until it goes.
class mouse_on_a_null_modem {
 public:
  mouse_on_a_null_modem() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    sender_ = std::thread([this] { send_packets(); });
  }
  ~mouse_on_a_null_modem() {
    stop_ = true;
    if (sender_.joinable()) sender_.join();
    if (listener_ >= 0) close(listener_);
  }
  mouse_on_a_null_modem(const mouse_on_a_null_modem&) = delete;
  mouse_on_a_null_modem& operator=(const mouse_on_a_null_modem&) = delete;

  int port() const { return port_; }
  bool connected() const { return connected_; }

 private:
  void send_packets() {
    pollfd waiting{listener_, POLLIN, 0};
    while (!stop_ && poll(&waiting, 1, 100) <= 0) {
    }
    if (stop_) return;
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    connected_ = true;
    static constexpr char packet[] = {0x40, 0x00, 0x00};
    while (!stop_ && send(connection, packet, sizeof packet, MSG_NOSIGNAL) == sizeof packet) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    close(connection);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> connected_ = false;
  std::thread sender_;
};

class install_under_dos : public ::testing::Test {
 protected:
  // One release folder for every test.
  static void SetUpTestSuite() { release_ = std::make_unique<test_release>(); }
  static void TearDownTestSuite() { release_.reset(); }
  static fs::path release() { return release_->folder(); }

  void SetUp() override { ASSERT_EQ(release_->made().status, 0) << release_->made().output; }

  // A destination of the test's own, as a folder or a floppy image made by kvr-install.
  fs::path destination_folder(const std::string& name) {
    const fs::path folder = work_.path() / name;
    fs::create_directory(folder);
    return folder;
  }
  fs::path destination_image(const std::string& name, int kilobytes) {
    const fs::path image = work_.path() / name;
    const command_run made =
        run_command(shell_quoted(KVR_INSTALL_PROGRAM) + " --new-disk " +
                    shell_quoted(image.string()) + " " + std::to_string(kilobytes));
    EXPECT_EQ(made.status, 0) << made.output;
    return image;
  }

  install_run run_under_dos(const drive& release_disk, const drive& destination,
                            const std::string& words, const std::string& answers,
                            const std::string& program = "INSTMEM",
                            const std::string& sections = "") {
    const temporary_folder drive_c("kvr_dos_install");
    write_file(drive_c.path() / "ANS.TXT", answers);
    std::vector<std::string> commands = {mount('a', release_disk), mount('b', destination), "a:",
                                         program + " " + words + " < C:\\ANS.TXT > C:\\OUT.TXT"};
    for (const std::string& command : errorlevel_commands("C:\\LEVEL.TXT", 2)) {
      commands.push_back(command);
    }
    const dosbox_outcome outcome =
        run_in_dosbox(drive_c.path(), commands, std::chrono::seconds(60), sections);
    EXPECT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;
    install_run run;
    run.transcript = without_carriage_returns(read_file(drive_c.path() / "OUT.TXT"));
    run.memory = take_memory_report(run.transcript);
    run.status = read_errorlevel(drive_c.path() / "LEVEL.TXT");
    if (run.memory.heap >= 0) {
      std::cout << "INSTALL " << words << ": heap " << run.memory.heap << " of "
                << run.memory.heap_size << " bytes, stack " << run.memory.stack << " of "
                << run.memory.stack_size << " bytes\n";
    }
    return run;
  }

  install_run run_on_host(const fs::path& destination, const std::string& words,
                          const std::string& answers) {
    const fs::path answers_file = work_.path() / "answers.txt";
    write_file(answers_file, answers);
    const command_run run = run_kvr_install(release(), destination, words, answers_file);
    return {run.output, run.status, {}};
  }

  temporary_folder work_{"kvr_dos_install_work"};

 private:
  static inline std::unique_ptr<test_release> release_;
};

std::map<std::string, std::string> image_files(const fs::path& image) {
  std::map<std::string, std::string> files;
  for (const std::string& name : image_file_names(image)) files[name] = image_file(image, name);
  return files;
}

struct batch_case {
  const char* name;
  const char* words;
  const char* answers;
  const char* shown;  // a part of the transcript that shows the case
  // Files on the destination before the run.
  std::vector<std::pair<std::string, std::string>> before;
  bool floppy_image = false;  // else a folder
  // What kvr-install reads instead, when the DOS run's answers hold what only DOS reads so.
  const char* host_answers = nullptr;
  int status = 0;
};

void PrintTo(const batch_case& run_case, std::ostream* out) { *out << run_case.name; }

class batch_installation : public install_under_dos,
                           public ::testing::WithParamInterface<batch_case> {
 protected:
  // The same destination twice, one for each run.
  std::pair<fs::path, fs::path> destinations() {
    const batch_case& run_case = GetParam();
    if (!run_case.floppy_image) {
      const fs::path on_dos = destination_folder("dos");
      const fs::path on_host = destination_folder("host");
      for (const auto& [name, contents] : run_case.before) {
        write_file(on_dos / name, contents);
        write_file(on_host / name, contents);
      }
      return {on_dos, on_host};
    }
    const fs::path on_dos = destination_image("DOS.IMG", 720);
    const fs::path files = destination_folder("before");
    for (const auto& [name, contents] : run_case.before) write_file(files / name, contents);
    if (!run_case.before.empty()) {
      const command_run copied =
          run_mtools("MTOOLS_NO_VFAT=1 mcopy -i " + shell_quoted(on_dos.string()) + " " +
                     shell_quoted(files.string()) + "/* ::");
      EXPECT_EQ(copied.status, 0) << copied.output;
    }
    const fs::path on_host = work_.path() / "HOST.IMG";
    fs::copy_file(on_dos, on_host);
    return {on_dos, on_host};
  }

  std::map<std::string, std::string> files_of(const fs::path& destination) {
    return GetParam().floppy_image ? image_files(destination) : folder_files(destination);
  }
};

TEST_P(batch_installation, writes_the_files_and_says_what_kvr_install_does) {
  const batch_case& run_case = GetParam();
  const auto [on_dos, on_host] = destinations();
  const std::map<std::string, std::string> release_before = folder_files(release());

  const install_run dos =
      run_under_dos({release()}, {on_dos, run_case.floppy_image}, run_case.words, run_case.answers);
  const install_run host = run_on_host(
      on_host, run_case.words, run_case.host_answers ? run_case.host_answers : run_case.answers);

  EXPECT_EQ(host.status, run_case.status) << host.transcript;
  EXPECT_EQ(dos.status, host.status);
  EXPECT_EQ(dos.transcript, host.transcript);
  EXPECT_THAT(dos.transcript, HasSubstr(run_case.shown));
  EXPECT_EQ(files_of(on_dos), files_of(on_host));
  EXPECT_EQ(folder_files(release()), release_before) << "the release disk was changed";
  if (run_case.floppy_image) {
    const command_run check = check_image(on_dos);
    EXPECT_EQ(check.status, 0) << check.output;
  }
  expect_memory_to_spare(dos.memory);
}

const std::vector<std::pair<std::string, std::string>> profile_and_autoexec = {
    {"PE.PRO", "the user's profile\r\n"},
    {"AUTOEXEC.BAT", "PATH C:\\\r\n"},
    {"AUTOEXEC.OLD", "an older back-up\r\n"}};
const char* const pe_backed_up =
    "Enter a 1, 2, or 3: 2\n"
    "B:AUTOEXEC.OLD deleted\n"
    "B:AUTOEXEC.BAT renamed to AUTOEXEC.OLD\n"
    "B:PE.PRO renamed to OLDPE.PRO\n";

INSTANTIATE_TEST_SUITE_P(
    applications, batch_installation,
    ::testing::Values(
        batch_case{"lotus", "LOTUS", "N\nN\n\n", "Installation of LOTUS complete\n", {}},
        // Every question after the end of the answers takes its default, the port question too,
        // which then does not wait for the mouse. A Ctrl-Z ends the answers as DOS text ends.
        batch_case{"answers_end_before_the_port_question",
                   "",
                   "LOTUS\n\nY\n\x1AJUNK\n",
                   "[default = COM1]: \n"
                   "Do you want support for IBM graphics mode ? [Y or N, default = N]\n",
                   {},
                   false,
                   "LOTUS\n\nY\n"},
        // The user's PE.PRO is backed up; AUTOEXEC.OLD is in the way and answer 2 deletes it.
        batch_case{"pe_over_a_profile_and_autoexec", "PE", "N\nN\n\n2\n", pe_backed_up,
                   profile_and_autoexec},
        batch_case{"pe_over_a_profile_and_autoexec_on_a_floppy_image", "PE", "N\nN\n\n2\n",
                   pe_backed_up, profile_and_autoexec, true},
        batch_case{"release_disk_as_destination",
                   "LOTUS A:",
                   "N\nN\n\n",
                   "Drive A: is the release disk itself: install onto another disk\n",
                   {},
                   false,
                   nullptr,
                   1},
        batch_case{"fw_with_hercules",
                   "FW",
                   "N\nY\n\n",
                   "Copying V_KVRHGC.BIN to drive B: . . . .  Completed\n",
                   {}},
        // The user's AUTOEXEC.BAT stays; MOUSE.BAT is still written.
        batch_case{"ws_without_autoexec_on_a_floppy_image",
                   "WS /M",
                   "N\nN\n\n",
                   "Copying TALVORIN.COM to drive B: . . . .  Completed\n"
                   "Creating MOUSE.BAT on drive B: . .  Completed\n",
                   {{"AUTOEXEC.BAT", "KEEP\r\n"}},
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// The release disk's own image as drive A:, with the INSTALL.EXE that it carries. (The
// destination is a folder: DOSBox 0.74, given two floppy images of different sizes, writes the
// allocation table of A: into B:, with its own COPY as well.)
TEST_F(install_under_dos, install_from_the_release_image) {
  const fs::path on_dos = destination_folder("dos");
  const fs::path on_host = destination_folder("host");

  const install_run dos =
      run_under_dos({release() / "KVR.IMG", true}, {on_dos}, "LOTUS", "Y\n\n", "INSTALL");
  const install_run host = run_on_host(on_host, "LOTUS", "Y\n\n");

  EXPECT_EQ(dos.status, 0) << dos.transcript;
  EXPECT_EQ(dos.transcript, host.transcript);
  EXPECT_THAT(dos.transcript, HasSubstr("Copying V_KVRIBM.BIN to drive B: . . . .  Completed"));
  EXPECT_EQ(folder_files(on_dos), folder_files(on_host));
}

// No port on the command line and none typed: the port search hears the mouse on COM2 (COM1 is
// there but silent) and the batch files name COM2's switch. The host's script names the port
// instead, since a host's piped input counts as typed keys; the transcripts differ only there.
TEST_F(install_under_dos, port_search_finds_the_mouse_on_com2) {
  const mouse_on_a_null_modem mouse;
  ASSERT_NE(mouse.port(), 0);
  const fs::path on_dos = destination_folder("dos");
  const fs::path on_host = destination_folder("host");
  const std::string sections = "[serial]\nserial1=dummy\nserial2=nullmodem server:127.0.0.1 port:" +
                               std::to_string(mouse.port()) + " transparent:1\n";

  const install_run dos =
      run_under_dos({release()}, {on_dos}, "", "LOTUS\n\nY\nN\nN\n\n", "INSTMEM", sections);
  const install_run host = run_on_host(on_host, "", "LOTUS\n\nY\nCOM2\nN\nN\n\n");

  EXPECT_TRUE(mouse.connected()) << "DOSBox never connected to the mouse";
  EXPECT_EQ(dos.status, 0) << dos.transcript;
  std::string expected = host.transcript;
  const std::string typed = "[default = COM1]: COM2\n";
  ASSERT_NE(expected.find(typed), std::string::npos) << expected;
  expected.replace(expected.find(typed), typed.size(), "[default = COM1]: \n\n");
  EXPECT_EQ(dos.transcript, expected);
  EXPECT_THAT(read_file(on_dos / "MOUSE.BAT"), ::testing::StartsWith("TALVORIN /2 /m:"));
  EXPECT_EQ(folder_files(on_dos), folder_files(on_host));
  expect_memory_to_spare(dos.memory);
}

// A floppy with room for LOTUS's files (the free space equals the need) whose root folder has
// two free entries: DOSBox's FAT rename takes a new entry before it frees the old one, so placing
// the second file fails. The recovery deletes the first, and the disk holds what it held.
TEST_F(install_under_dos, full_floppy_fails_the_copy_and_recovers) {
  const fs::path fillers = work_.path() / "fillers";
  fs::create_directory(fillers);
  for (int i = 1; i <= 109; ++i) {
    write_file(fillers / ("F" + std::to_string(i) + ".DAT"),
               std::string(3072, static_cast<char>('a' + i % 26)));
  }
  // The installer's need for LOTUS: 2048 bytes and, for each file, its size in 512-byte records
  // (which DOS counts) in whole kilobytes and one more.
  std::uintmax_t need = 2048;
  for (const char* name : {"M_LOTUS.COM", "TALVORIN.COM"}) {
    const std::uintmax_t counted = (fs::file_size(release() / name) + 511) / 512 * 512;
    need += (counted / 1024 + 1) * 1024;
  }
  const std::uintmax_t room = 362496 - 109 * 3072;
  ASSERT_GT(room, need);
  write_file(fillers / "BIG.DAT", std::string(room - need, 'z'));
  const fs::path image = work_.path() / "FULL.IMG";
  const command_run formatted =
      run_mtools("mformat -C -i " + shell_quoted(image.string()) + " -f 360 ::");
  ASSERT_EQ(formatted.status, 0) << formatted.output;
  const command_run filled =
      run_mtools("MTOOLS_NO_VFAT=1 mcopy -i " + shell_quoted(image.string()) + " " +
                 shell_quoted(fillers.string()) + "/* ::");
  ASSERT_EQ(filled.status, 0) << filled.output;
  const std::map<std::string, std::string> files_before = image_files(image);
  const std::string before = read_file(image);

  const install_run dos = run_under_dos({release()}, {image, true}, "LOTUS", "N\nN\n\n");

  EXPECT_EQ(dos.status, 1) << dos.transcript;
  EXPECT_THAT(dos.transcript, HasSubstr("Copying M_LOTUS.COM to drive B: . . . .  Completed\n"
                                        "Copying TALVORIN.COM to drive B: . . . . \n"
                                        "Unable to create TALVORIN.COM on drive B:\n"
                                        "\n"
                                        "B:M_LOTUS.COM deleted\n"
                                        "Error detected installing LOTUS\n"
                                        "Resolve problem and repeat installation\n"));
  EXPECT_EQ(image_files(image), files_before);
  // DOS marks a deleted file's entry and leaves its clusters' bytes; the boot sector and both
  // allocation tables are as they were.
  const std::size_t allocation_tables_end = 512 + 2 * 2 * 512;
  EXPECT_EQ(read_file(image).substr(0, allocation_tables_end),
            before.substr(0, allocation_tables_end));
  const command_run check = check_image(image);
  EXPECT_EQ(check.status, 0) << check.output;
  expect_memory_to_spare(dos.memory);
}

// INSTALL.EXE built to take the old-processor path on any processor: its own words, errorlevel 1,
// and nothing written.
TEST_F(install_under_dos, refuses_a_processor_older_than_the_386) {
  const temporary_folder drive_c("kvr_dos_old_processor");
  fs::copy_file(DOS_INSTALL_OLD_PROCESSOR, drive_c.path() / "INST86.EXE");
  const fs::path on_dos = destination_folder("dos");
  std::vector<std::string> commands = {mount('a', {release()}), mount('b', {on_dos}),
                                       "a:", "C:\\INST86 LOTUS > C:\\OUT.TXT"};
  for (const std::string& command : errorlevel_commands("C:\\LEVEL.TXT", 2)) {
    commands.push_back(command);
  }

  const dosbox_outcome outcome = run_in_dosbox(drive_c.path(), commands);

  ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;
  EXPECT_EQ(read_file(drive_c.path() / "OUT.TXT"),
            "This program needs an 80386 or a later processor.\r\n");
  EXPECT_EQ(read_errorlevel(drive_c.path() / "LEVEL.TXT"), 1);
  EXPECT_THAT(file_names(on_dos), ::testing::IsEmpty());
}

}  // namespace
}  // namespace kvr::release_test

namespace kvr::release_test {
namespace {

// Ctrl-Break through interrupt 23h, raised by BREAKS.EXE (break_probe.cpp) around INSTALL.EXE's
// own handling: a break ends the program with errorlevel 1, after the vector that the program had
// changed is put back; a held break lets the program go on until it releases breaks.
TEST(control_break_under_dos, ends_the_program_after_putting_back_what_it_changed) {
  const temporary_folder drive_c("kvr_dos_breaks");
  fs::copy_file(DOS_BREAK_PROBE, drive_c.path() / "BREAKS.EXE");
  std::vector<std::string> commands = {"BREAKS vector > BEFORE.TXT", "BREAKS free > FREE.TXT"};
  for (const std::string& command : errorlevel_commands("FREE.LVL", 1)) commands.push_back(command);
  commands.push_back("BREAKS vector > AFTER.TXT");
  commands.push_back("BREAKS held > HELD.TXT");
  for (const std::string& command : errorlevel_commands("HELD.LVL", 1)) commands.push_back(command);

  const dosbox_outcome outcome = run_in_dosbox(drive_c.path(), commands);

  ASSERT_TRUE(outcome.finished) << outcome.problem << "\n" << outcome.log;
  const std::string before = read_file(drive_c.path() / "BEFORE.TXT");
  ASSERT_THAT(before, ::testing::StartsWith("vector "));
  EXPECT_EQ(read_file(drive_c.path() / "FREE.TXT"), "changed to 22136:4660\r\n");
  EXPECT_EQ(read_errorlevel(drive_c.path() / "FREE.LVL"), 1);
  EXPECT_EQ(read_file(drive_c.path() / "AFTER.TXT"), before);
  EXPECT_EQ(read_file(drive_c.path() / "HELD.TXT"), "went on, interrupted yes\r\n");
  EXPECT_EQ(read_errorlevel(drive_c.path() / "HELD.LVL"), 1);
}

}  // namespace
}  // namespace kvr::release_test
