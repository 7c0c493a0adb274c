/*
 * Opens the folder behind each drive letter once, then reaches what lies below it through
 * descriptors instead of path names. The constructor fills drives_; subfolder() starts from a
 * drive's descriptor, walks down one part at a time with entry_named() to find the real spelling,
 * and keeps what it opens in subfolders_. The descriptors given out stay owned by those maps, so a
 * caller must not close them.
 */
#include "installer/posix/drive_folders_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "installer/dos_names.h"

namespace install {

namespace fs = std::filesystem;

drive_folders::drive_folders(const fs::path& default_folder,
                             const std::map<char, fs::path>& drives) {
  const auto add = [this](char letter, const fs::path& name) {
    drive& opened = drives_[letter];
    opened.name = name;
    opened.fd =
        owned_fd(::open(name.empty() ? "." : name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened keeps its place in the map with the reason, so has() is true
    // for it while folder() gives -1.
    if (!opened.fd.valid()) opened.error = errno;
  };
  add('A', default_folder);
  for (const auto& [letter, name] : drives) {
    // An 'A' among the further drives is passed over, as adding it would replace the default
    // folder.
    if (letter != 'A') add(letter, name);
  }
}

int drive_folders::folder(char letter) const {
  const auto found = drives_.find(letter);
  return found == drives_.end() ? -1 : found->second.fd.get();
}

int drive_folders::opening_error(char letter) const {
  const auto found = drives_.find(letter);
  return found == drives_.end() ? ENOENT : found->second.error;
}

std::vector<char> drive_folders::letters() const {
  std::vector<char> all;
  for (const auto& [letter, opened] : drives_) all.push_back(letter);
  return all;
}

int drive_folders::subfolder(char letter, const std::vector<std::string>& parts) {
  int at = folder(letter);
  std::string key(1, letter);
  for (const std::string& part : parts) {
    if (at < 0) return -1;
    // For drive C and the parts "Tools" and "mouse" the key grows from "C" to "C\TOOLS" and then
    // "C\TOOLS\MOUSE", so each level is kept separately and any spelling finds it.
    key += '\\' + upper_case(part);
    if (const auto known = subfolders_.find(key); known != subfolders_.end()) {
      at = known->second.get();
      continue;
    }
    const std::optional<std::string> entry = entry_named(at, part);
    if (!entry) return -1;
    owned_fd opened(::openat(at, entry->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.valid()) return -1;
    // The number is taken before the move, which hands over ownership but leaves the descriptor
    // open.
    at = opened.get();
    subfolders_.emplace(key, std::move(opened));
  }
  return at;
}

std::vector<std::string> entries_matching(int folder, std::string_view name) {
  std::vector<std::string> names;
  // The listing reads through a descriptor of its own, which closedir closes; it shares the
  // folder's position, so it starts from the top.
  const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  // A folder of -1 ends here too, as an empty list.
  if (listing < 0) return names;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return names;
  }
  ::rewinddir(entries);
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view candidate = entry->d_name;
    if (candidate != "." && candidate != ".." && equal_ignoring_case(candidate, name)) {
      names.emplace_back(candidate);
    }
  }
  ::closedir(entries);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> entry_named(int folder, std::string_view name) {
  const std::vector<std::string> names = entries_matching(folder, name);
  if (names.empty()) return std::nullopt;
  const auto exact = std::find(names.begin(), names.end(), name);
  // Asked for "readme" where "README" and "Readme" exist, this gives "README", since capitals sort
  // first.
  return exact != names.end() ? *exact : names.front();
}

}  // namespace install
