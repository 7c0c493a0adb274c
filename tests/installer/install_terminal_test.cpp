// The dialogue on a real terminal: install runs in a tmux pane, the test types into it and reads
// the screen back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/installer/host_runs.h"
#include "tests/support/test_disks.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::temporary_folder;
using ::testing::HasSubstr;

// The word as one word of a shell command.
std::string quoted(const std::string& word) {
  std::string result = "'";
  for (const char c : word) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// A tmux server of the test's own, on a socket in a temporary folder.
class tmux_session {
 public:
  explicit tmux_session(const fs::path& folder) : socket_((folder / "tmux").string()) {}
  ~tmux_session() { run({"kill-server"}); }
  tmux_session(const tmux_session&) = delete;
  tmux_session& operator=(const tmux_session&) = delete;

  // Runs a tmux command and gives what it printed, or none when it failed.
  std::optional<std::string> run(const std::vector<std::string>& arguments) const {
    std::string command = "tmux -S " + quoted(socket_);
    for (const std::string& argument : arguments) command += " " + quoted(argument);
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
  }

  std::string screen() const { return run({"capture-pane", "-p", "-t", "run"}).value_or(""); }

  // Waits until the screen shows the text (whose trailing blanks a screen does not keep); false
  // when it has not after a generous while, a guard against a test that would hang, not a
  // measure of speed.
  bool shows(std::string text) const {
    text.erase(text.find_last_not_of(' ') + 1);
    for (int look = 0; look < 400; ++look) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  void type(const std::vector<std::string>& keys) const {
    std::vector<std::string> arguments{"send-keys", "-t", "run"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    run(arguments);
  }

 private:
  std::string socket_;
};

class install_on_a_terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::put_release_files(release.path());
    ASSERT_EQ(std::system("tmux -V >/dev/null 2>&1"), 0)
        << "tmux is needed; scripts/install-deps.sh installs it";
    // The terminal's settings are noted before and after the program.
    const std::string shell =
        "cd " + quoted(release.path().string()) + " && stty -g >" +
        quoted((work.path() / "before").string()) + "; " + quoted(INSTALL_PROGRAM) +
        " --drive B=" + quoted(destination.path().string()) +
        " --port COM1=none --port COM2=none; echo \"exit status $?\"; stty -g >" +
        quoted((work.path() / "after").string()) + "; exec sleep 600";
    ASSERT_TRUE(
        tmux.run({"new-session", "-d", "-s", "run", "-x", "100", "-y", "60", "sh", "-c", shell}));
  }

  void answer_up_to_the_continue_key() {
    ASSERT_TRUE(tmux.shows("Enter Application Name: "));
    tmux.type({"lotus", "Enter"});
    ASSERT_TRUE(tmux.shows("Enter Destination Drive [default = B:]: "));
    tmux.type({"Enter"});
    ASSERT_TRUE(tmux.shows("Do you want an AUTOEXEC.BAT file? (Y/N) [default = Y]: "));
    tmux.type({"Enter"});
    // The search runs, with no port to listen on, until a line is typed.
    ASSERT_TRUE(tmux.shows("Move the mouse, or enter communication port. [default = COM1]: "));
    tmux.type({"com2", "Enter"});
    ASSERT_TRUE(tmux.shows("Do you want support for IBM graphics mode ? [Y or N, default = N]"));
    tmux.type({"n", "Enter"});
    ASSERT_TRUE(tmux.shows("Do you want support for Hercules"));
    tmux.type({"Enter"});
    ASSERT_TRUE(tmux.shows("Type any key to continue.....or Control-Break to abort"));
  }

  temporary_folder release;
  temporary_folder destination;
  temporary_folder work;
  tmux_session tmux{work.path()};
};

TEST_F(install_on_a_terminal, goes_on_at_a_single_key_without_enter) {
  ASSERT_NO_FATAL_FAILURE(answer_up_to_the_continue_key()) << tmux.screen();
  tmux.type({"x"});

  ASSERT_TRUE(tmux.shows("exit status 0")) << tmux.screen();
  const std::string screen = tmux.screen();
  // The terminal echoed the answers; the continue key was taken without echo.
  EXPECT_THAT(screen, HasSubstr("Enter Application Name: lotus\n\nEnter Destination Drive"));
  EXPECT_THAT(screen, HasSubstr("[default = COM1]: com2\nDo you want support for IBM"));
  EXPECT_THAT(screen, HasSubstr("Velopad is attached to COM2\n\n"
                                "Type any key to continue.....or Control-Break to abort\n\n"
                                "Copying M_LOTUS.COM to drive B: . . . .  Completed\n"));
  EXPECT_THAT(screen, HasSubstr("Installation of LOTUS complete\n"));
  EXPECT_EQ(read_file(destination.path() / "MOUSE.BAT"),
            "TALVORIN /2 /m:1200\r\nM_%1\r\n%1 %2\x1A");
  EXPECT_EQ(read_file(work.path() / "after"), read_file(work.path() / "before"));
}

TEST_F(install_on_a_terminal, ends_at_ctrl_c_as_the_continue_key_with_nothing_changed) {
  ASSERT_NO_FATAL_FAILURE(answer_up_to_the_continue_key()) << tmux.screen();
  tmux.type({"C-c"});

  ASSERT_TRUE(tmux.shows("exit status 0")) << tmux.screen();
  EXPECT_THAT(tmux.screen(), ::testing::Not(HasSubstr("Copying")));
  EXPECT_TRUE(fs::is_empty(destination.path()));
  EXPECT_EQ(read_file(work.path() / "after"), read_file(work.path() / "before"));
}

}  // namespace
}  // namespace install
