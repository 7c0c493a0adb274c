#include "installer/posix/image_session_posix.h"

#include <unistd.h>

#include <iostream>

#include "installer/file_copying.h"
#include "installer/posix/empty_disk_image.h"
#include "installer/posix/platform_posix.h"

namespace install {

namespace fs = std::filesystem;

bool image_session::open(const std::map<char, std::filesystem::path>& images, signal_guard* signals,
                         std::string& problem) {
  signals_ = signals;
  for (const auto& [letter, path] : images) {
    if (letter == 'A') {
      std::optional<fat_image> disk = fat_image::open(path, fat_image::access::read_only, problem);
      if (!disk) return false;
      drives_.add(letter, read_only_.emplace_back(std::move(*disk)), path);
      continue;
    }
    // Its working copy and its replacement would be written into the release folder.
    std::error_code error;
    if (!images.count('A') && fs::equivalent(path.parent_path(), ".", error)) {
      problem = path.string() +
                " is in the release folder, which is never changed: copy it "
                "elsewhere to install onto it.";
      return false;
    }
    std::optional<image_transaction> transaction = image_transaction::begin(path, problem);
    if (!transaction) return false;
    image_transaction& kept = changed_.emplace_back(std::move(*transaction));
    working_copies_.push_back(kept.working_copy().string());
    drives_.add(letter, kept.disk(), path);
    if (signals_) {
      // Copies of the names, so that the cleanup never reaches into this object from the
      // signal-waiting thread while it changes.
      signals_->before_ending([copies = working_copies_] {
        for (const std::string& copy : copies) ::unlink(copy.c_str());
      });
    }
  }
  return true;
}

bool image_session::commit(std::string& problem) {
  if (signals_) signals_->hold();
  bool committed = true;
  // A signal that came before the first image was replaced ends the run with nothing changed.
  if (signals_ && signals_->signal_held()) {
    changed_.clear();
  } else {
    for (image_transaction& transaction : changed_) {
      committed = committed && transaction.commit(problem);
      if (!committed) transaction.discard();
    }
  }
  if (signals_) signals_->release();
  return committed;
}

int make_new_disk(const std::filesystem::path& image, std::uint32_t kilobytes) {
  std::string problem;
  if (!make_empty_disk_image(image, kilobytes, problem)) {
    std::cerr << "kvr-install: " << problem << "\n";
    return 1;
  }
  std::optional<fat_image> disk = fat_image::open(image, fat_image::access::read_only, problem);
  if (!disk) {
    std::cerr << "kvr-install: " << problem << "\n";
    return 1;
  }
  image_drives drives;
  drives.add('B', *disk, image);
  posix_platform system({".", {}, 0, 1, nullptr, nullptr, &drives});
  const std::int32_t free = free_space(system, 2);
  if (free < 0) {
    std::cerr << "kvr-install: " << image.string()
              << " was made, but its free space cannot be read: " << disk->problem() << "\n";
    return 1;
  }
  std::cout << image.string() << ": empty " << kilobytes << " KB floppy disk image, " << free
            << " bytes free\n";
  return 0;
}

}  // namespace install
