// The built install program with FAT disk images as drives: whatever stops a run (a disk too
// small, a file that is no image, an image nobody may write, a failing write, a signal), the image
// stays byte for byte as it was and no working copy is left beside it.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "installer/posix/empty_disk_image.h"
#include "installer/posix/fat_image.h"
#include "tests/installer/host_runs.h"
#include "tests/support/temporary_folder.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using test_support::child_program;
using test_support::finished_run;
using test_support::read_file;
using test_support::run_install;
using test_support::temporary_folder;
using ::testing::HasSubstr;

// PATH for the programs that install starts, for as long as it lives.
class search_path {
 public:
  explicit search_path(const fs::path& first) : saved_(std::getenv("PATH")) {
    setenv("PATH", (first.string() + ":" + saved_).c_str(), 1);
  }
  ~search_path() { setenv("PATH", saved_.c_str(), 1); }
  search_path(const search_path&) = delete;
  search_path& operator=(const search_path&) = delete;

 private:
  std::string saved_;
};

class install_into_image : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(release());
    fs::create_directories(images());
    test_support::put_release_files(release());
  }

  fs::path release() const { return root.path() / "release"; }
  fs::path images() const { return root.path() / "images"; }
  fs::path image() const { return images() / "B.IMG"; }

  // A floppy image holding an earlier AUTOEXEC.BAT and a file of the user's.
  void make_image(std::uint32_t kilobytes, std::size_t user_file_bytes = 100) {
    std::string problem;
    ASSERT_TRUE(make_empty_disk_image(image(), kilobytes, problem)) << problem;
    std::optional<fat_image> disk =
        fat_image::open(image(), fat_image::access::read_write, problem);
    ASSERT_TRUE(disk) << problem;
    ASSERT_TRUE(disk->write("AUTOEXEC.BAT", "DATE\r\nTIME\r\n")) << disk->problem();
    ASSERT_TRUE(disk->write("USER.DAT", std::string(user_file_bytes, 'u'))) << disk->problem();
  }

  std::vector<std::string> arguments(const std::string& application = "LOTUS") const {
    return {"--drive",  "B=" + image().string(), "--port", "COM1=none", "--port", "COM2=none",
            application};
  }

  // A stand-in for mcopy that hands every call on to the real one, except that the Nth write
  // onto an image runs `action` first.
  void wrap_mcopy(int nth_write, const std::string& action) {
    fs::create_directories(tools());
    const fs::path count = tools() / "writes";
    std::ofstream script(tools() / "mcopy");
    script << "#!/bin/sh\n"
           << "case \" $* \" in *\" -o \"*)\n"
           << "  n=$(( $(cat '" << count.string() << "' 2>/dev/null || echo 0) + 1 ))\n"
           << "  echo $n > '" << count.string() << "'\n"
           << "  if [ $n -eq " << nth_write << " ]; then " << action << "; fi ;;\n"
           << "esac\n"
           << "exec /usr/bin/mcopy \"$@\"\n";
    script.close();
    fs::permissions(tools() / "mcopy", fs::perms::owner_all);
  }
  fs::path tools() const { return root.path() / "tools"; }

  // Only the image is in its folder: no working copy stayed behind.
  void expect_image_as_it_was(const std::string& before) {
    EXPECT_TRUE(read_file(image()) == before) << "the image changed";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(images())) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(names, ::testing::ElementsAre("B.IMG"));
  }

  temporary_folder root;
};

TEST_F(install_into_image, a_run_that_fails_or_is_refused_leaves_the_image_as_it_was) {
  const struct {
    const char* what;
    std::function<void()> prepare;
    const char* message;
  } cases[] = {
      {"a 160 KB image with files on it",
       [this] {
         make_image(160, 155 * 1024);  // 1024 bytes left
       },
       "Insufficient space on destination disk\n"},
      {"a file that is not FAT",
       [this] { std::ofstream(image(), std::ios::binary) << std::string(368640, '\xF6'); },
       "is not a FAT disk image: its boot sector does not begin with a jump."},
      {"an image that nobody may write",
       [this] {
         make_image(360);
         fs::permissions(image(), fs::perms::owner_read | fs::perms::group_read);
       },
       "B.IMG is read-only.\n"},
      {"a write that fails in the middle of the copying",
       [this] {
         make_image(360);
         wrap_mcopy(3, "echo 'mcopy: injected failure' >&2; exit 1");
       },
       "Error detected installing LOTUS\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    fs::remove_all(images());
    fs::remove_all(tools());
    fs::create_directories(images());
    row.prepare();
    const std::string before = read_file(image());
    const search_path path(tools());

    const finished_run run = run_install(release(), arguments(), "");

    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_THAT(run.out + run.err, HasSubstr(row.message));
    EXPECT_THAT(run.out, ::testing::Not(HasSubstr("complete")));
    expect_image_as_it_was(before);
  }
}

TEST_F(install_into_image, refuses_an_image_in_the_release_folder) {
  make_image(360);
  fs::rename(image(), release() / "B.IMG");
  const test_support::tree before = test_support::snapshot(release());

  const finished_run run =
      run_install(release(), {"--drive", "B=B.IMG", "--port", "COM1=none", "LOTUS"}, "");

  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("B.IMG is in the release folder, which is never changed"));
  EXPECT_TRUE(test_support::snapshot(release()) == before);
}

TEST_F(install_into_image, a_signal_during_the_changes_puts_nothing_on_the_image) {
  make_image(360);
  const std::string before = read_file(image());
  wrap_mcopy(4, "kill -TERM $PPID");
  const search_path path(tools());

  const finished_run run = run_install(release(), arguments(), "");

  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("\nInterrupted\n"));
  EXPECT_THAT(run.out, HasSubstr("Error detected installing LOTUS\n"));
  expect_image_as_it_was(before);
}

TEST_F(install_into_image, a_signal_at_a_question_ends_the_program_and_removes_the_working_copy) {
  make_image(360);
  const std::string before = read_file(image());
  int input[2], output[2];
  ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  child_program program(release(), arguments(), input[0], output[1], output[1]);
  ::close(input[0]);
  ::close(output[1]);
  std::string screen;
  const bool asked = test_support::read_until(output[0], screen, "[Y or N, default = N]");
  ::kill(program.pid(), SIGTERM);
  const int status = program.wait();
  ::close(input[1]);
  ::close(output[0]);

  ASSERT_TRUE(asked) << screen;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  expect_image_as_it_was(before);
}

TEST_F(install_into_image, installs_from_a_release_image_and_leaves_it_untouched) {
  std::string problem;
  const fs::path release_image = images() / "RELEASE.IMG";
  ASSERT_TRUE(make_empty_disk_image(release_image, 1440, problem)) << problem;
  {
    std::optional<fat_image> disk =
        fat_image::open(release_image, fat_image::access::read_write, problem);
    ASSERT_TRUE(disk) << problem;
    for (const auto& entry : fs::directory_iterator(release())) {
      ASSERT_TRUE(disk->write(entry.path().filename().string(), read_file(entry.path())));
    }
  }
  const std::string release_before = read_file(release_image);
  const fs::path destination = root.path() / "destination";
  fs::create_directories(destination);

  const finished_run run =
      run_install(root.path(),
                  {"--drive", "A=" + release_image.string(), "--drive", "B=" + destination.string(),
                   "--port", "COM1=none", "--port", "COM2=none", "LOTUS"},
                  "");

  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(read_file(destination / "M_LOTUS.COM"), read_file(release() / "M_LOTUS.COM"));
  EXPECT_EQ(read_file(destination / "TALVORIN.COM"), read_file(release() / "TALVORIN.COM"));
  EXPECT_TRUE(read_file(release_image) == release_before);

  const finished_run onto_itself = run_install(
      root.path(),
      {"--drive", "A=" + release_image.string(), "--drive", "B=" + release_image.string(), "--port",
       "COM1=none", "--port", "COM2=none", "LOTUS"},
      "");
  EXPECT_EQ(onto_itself.status, 1);
  EXPECT_THAT(onto_itself.out, HasSubstr("is the release disk itself"));
  EXPECT_TRUE(read_file(release_image) == release_before);
}

TEST(install_new_disk, makes_an_empty_floppy_and_says_its_free_space) {
  temporary_folder root;
  const finished_run made = run_install(root.path(), {"--new-disk", "B.IMG", "720"}, "");
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "B.IMG: empty 720 KB floppy disk image, 730112 bytes free\n");
  EXPECT_EQ(fs::file_size(root.path() / "B.IMG"), 720u * 1024);

  const finished_run again = run_install(root.path(), {"--new-disk", "B.IMG"}, "");
  EXPECT_EQ(again.status, 1);
  EXPECT_THAT(again.err, HasSubstr("never replaces a file"));
  EXPECT_EQ(fs::file_size(root.path() / "B.IMG"), 720u * 1024) << "the first image is kept";

  const finished_run odd = run_install(root.path(), {"--new-disk", "C.IMG", "1000"}, "");
  EXPECT_EQ(odd.status, 1);
  EXPECT_THAT(odd.err, HasSubstr("1000 KB is not a standard floppy size"));
  EXPECT_FALSE(fs::exists(root.path() / "C.IMG"));
}

}  // namespace
}  // namespace install
