/*
 * Gives a test one set of disks, A and B, over either a simulated platform or the real POSIX one,
 * so that the same test body can run on both. The constructor fills either simulated_ or root_ and
 * host_, and the other methods branch on simulated_.
 */
#include "installer/test_disks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace test_support {

namespace fs = std::filesystem;

std::string kind_name(const ::testing::TestParamInfo<platform_kind>& info) {
  return info.param == platform_kind::simulated ? "simulated" : "host";
}

void PrintTo(platform_kind kind, std::ostream* out) {
  *out << (kind == platform_kind::simulated ? "simulated" : "host");
}

test_disks::test_disks(platform_kind kind) {
  if (kind == platform_kind::simulated) {
    simulated_ = std::make_unique<install::simulated_platform>();
    simulated_->add_drive('B');
    return;
  }
  root_ = std::make_unique<temporary_folder>();
  fs::create_directory(folder('A'));
  fs::create_directory(folder('B'));
  // The host platform writes its screen output to this file, which screen() reads back; its input
  // comes from /dev/null and so is at its end from the start.
  output_ = ::open((root_->path() / "screen").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  input_ = ::open("/dev/null", O_RDONLY);
  host_ = std::make_unique<install::posix_platform>(
      install::posix_settings{folder('A'), {{'B', folder('B')}}, input_, output_});
}

test_disks::~test_disks() {
  if (output_ >= 0) ::close(output_);
  if (input_ >= 0) ::close(input_);
}

install::platform& test_disks::system() {
  if (simulated_) return *simulated_;
  return *host_;
}

// For the host kind only: root_ is not set for the simulated one.
fs::path test_disks::folder(char drive) const { return root_->path() / std::string(1, drive); }

void test_disks::put(char drive, std::string_view name, const std::string& contents) {
  if (simulated_) {
    simulated_->put_file(std::string(1, drive) + ":" + std::string(name), contents);
    return;
  }
  // The temporary stream closes at the end of this statement, so the contents are in the file
  // before the test goes on.
  std::ofstream(folder(drive) / name, std::ios::binary) << contents;
}

std::optional<std::string> test_disks::contents(char drive, std::string_view name) const {
  if (simulated_) return simulated_->file(std::string(1, drive) + ":" + std::string(name));
  std::ifstream file(folder(drive) / name, std::ios::binary);
  // A file that cannot be opened gives no value, while an empty file gives an empty string.
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> test_disks::names(char drive) const {
  std::vector<std::string> result;
  if (simulated_) {
    for (const auto& [name, data] : simulated_->drive(drive).files) result.push_back(name);
    return result;
  }
  for (const auto& entry : fs::directory_iterator(folder(drive))) {
    result.push_back(entry.path().filename().string());
  }
  // A directory is listed in no fixed order, so the names are sorted to let tests compare whole
  // lists.
  std::sort(result.begin(), result.end());
  return result;
}

std::string test_disks::screen() const {
  if (simulated_) return simulated_->screen();
  // Opened anew by name, so reading does not move the position at which output_ writes.
  std::ifstream file(root_->path() / "screen", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace test_support
