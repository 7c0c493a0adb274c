/*
 * Turns a map of drive letters to image files into drives. open() first compares the files with
 * one another and with the release folder, then opens them in letter order, A: to be read and the
 * others to be changed, and hands their volumes to the drives. The drives also get a callback to
 * commit(), which writes the images back one after another.
 */
#include "installer/posix/image_session_posix.h"

#include "installer/posix/release_folder_posix.h"

namespace install {

namespace fs = std::filesystem;

namespace {

std::string drive_name(char letter) { return std::string(1, letter) + ":"; }

// Why the images cannot all be used as they are mapped, before any of them is opened; empty
// when they can.
std::string mapping_problem(const std::map<char, fs::path>& images, const fs::path& release) {
  std::map<char, image_target> targets;
  for (const auto& [letter, named] : images) {
    std::string problem;
    std::optional<image_target> target = find_image(named, problem);
    if (!target) return problem;
    // `targets` holds only the letters before this one, so when B: and C: lead to one file the
    // clash is found at C: and the message begins "Drives B: and C:".
    for (const auto& [other, seen] : targets) {
      if (seen.identity == target->identity) {
        return "Drives " + drive_name(other) + " and " + drive_name(letter) + " are one image, " +
               named.string() + ": map each image to one drive.";
      }
    }
    // Changing it would put a working copy and a lock beside it.
    if (letter != 'A' && !release.empty() &&
        within_release_folder(target->path.parent_path(), release)) {
      return named.string() +
             " is in the release folder, which is never changed: copy it elsewhere to install "
             "onto it.";
    }
    targets.emplace(letter, std::move(*target));
  }
  return {};
}

}  // namespace

bool image_session::open(const std::map<char, fs::path>& images, const fs::path& release,
                         std::string& problem) {
  problem = mapping_problem(images, release);
  if (!problem.empty()) return false;
  for (const auto& [letter, named] : images) {
    const image_file::use how = letter == 'A' ? image_file::use::read : image_file::use::change;
    std::optional<image_file> file = image_file::open(named, how, problem);
    if (!file) return false;
    // The drive keeps pointing at this volume, so it is taken from the stored object and not from
    // `file`, which has been moved from.
    image_file& kept = files_.emplace_back(std::move(*file));
    if (how == image_file::use::change) {
      image_file::leftovers found = kept.remove_leftovers();
      leftovers_.removed.insert(leftovers_.removed.end(), found.removed.begin(),
                                found.removed.end());
      leftovers_.kept.insert(leftovers_.kept.end(), found.kept.begin(), found.kept.end());
    }
    drives_.add(letter, kept.volume(), kept.identity());
  }
  // The callback holds `this`, so the session must stay at its address for as long as the drives
  // may commit.
  drives_.when_committing([this] { return commit(); });
  return true;
}

std::string image_session::commit() {
  for (image_file& file : files_) {
    // Stops at the first failure; the images after it are not written.
    if (std::string problem = file.commit(); !problem.empty()) return problem;
  }
  return {};
}

}  // namespace install
