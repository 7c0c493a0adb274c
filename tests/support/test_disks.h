#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "installer/fat/fat_volume.h"
#include "installer/platform.h"
#include "installer/posix/image_drive_posix.h"
#include "installer/posix/platform_posix.h"
#include "tests/support/files.h"
#include "tests/support/platform_simulated.h"
#include "tests/support/temporary_folder.h"

namespace test_support {

// The host with folders as drives, and the host with FAT disk images as drives.
enum class platform_kind { simulated, host, image };

std::string kind_name(const ::testing::TestParamInfo<platform_kind>& info);
void PrintTo(platform_kind kind, std::ostream* out);

// The release disk A: and a destination disk B: on either platform, with the files reachable
// behind the platform's back. In host folders, file names are kept exactly as given; on disk
// images (held in memory, as a run holds them), as DOS keeps them.
class test_disks {
 public:
  explicit test_disks(platform_kind kind);
  ~test_disks();

  install::platform& system();
  // Null on the host.
  install::simulated_platform* simulated() { return simulated_.get(); }

  void put(char drive, std::string_view name, const std::string& contents);
  // A folder holding one file; false on the simulated disks, which hold no folders.
  bool put_folder(char drive, std::string_view name);
  std::optional<std::string> contents(char drive, std::string_view name) const;
  // The names on the drive as stored, sorted.
  std::vector<std::string> names(char drive) const;
  // Everything printed so far.
  std::string screen() const;

 private:
  std::filesystem::path folder(char drive) const;
  install::fat_volume* image(char drive);
  const install::fat_volume* image(char drive) const;

  std::unique_ptr<install::simulated_platform> simulated_;
  std::unique_ptr<temporary_folder> root_;
  int output_ = -1;
  int input_ = -1;
  std::vector<install::fat_volume> images_;
  install::image_drives image_drives_;
  std::unique_ptr<install::posix_platform> host_;
};

}  // namespace test_support
