#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/posix/run_lock_posix.h"

namespace install {

// The host folders that are drives, each opened once, when the run starts: the name's links are
// resolved then and never again, and every operation on the drive is made relative to the folder
// so opened. A name re-pointed meanwhile cannot split a run over two folders. Folders inside a
// drive are reached from it without following links, each opened once too.
class drive_folders {
 public:
  // default_folder is drive A:; drives holds further drives by upper-case letter.
  drive_folders(const std::filesystem::path& default_folder,
                const std::map<char, std::filesystem::path>& drives);

  bool has(char letter) const { return drives_.count(letter) != 0; }
  // The drive's folder; -1 for a letter that is not mapped, or a folder that could not be opened
  // (why: opening_error).
  int folder(char letter) const;
  int opening_error(char letter) const;
  const std::filesystem::path& name(char letter) const { return drives_.at(letter).name; }
  // The drives' letters, A: first.
  std::vector<char> letters() const;

  // The folder that `parts` ("TOOLS", "MOUSE") lead to from the drive's folder, each part an entry
  // matched without regard to case (entry_named); -1 when one is missing, is no folder, or is a
  // link.
  int subfolder(char letter, const std::vector<std::string>& parts);

 private:
  struct drive {
    std::filesystem::path name;
    owned_fd fd;
    int error = 0;
  };

  std::map<char, drive> drives_;
  // By the drive's letter and the upper-cased parts joined with "\", as opened the first time.
  std::map<std::string, owned_fd> subfolders_;
};

// The entry of the folder whose name matches without regard to case: the exact name when it is
// there, else the first match in name order, so that the choice never depends on the folder's
// order. None when there is none or the folder cannot be read.
std::optional<std::string> entry_named(int folder, std::string_view name);
// The names of every entry that matches without regard to case, in name order.
std::vector<std::string> entries_matching(int folder, std::string_view name);

}  // namespace install
