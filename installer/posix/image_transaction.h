#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "installer/posix/fat_image.h"

namespace install {

// All or nothing for a disk image: every change goes to a working copy beside the image, and
// only commit() puts the copy in the image's place (synced, then renamed over it). Until then,
// and whenever the transaction ends without a commit, the image stays byte for byte as it was.
class image_transaction {
 public:
  // Checks the image, then copies it; none, with `problem` saying why in a whole sentence, when
  // it is not a FAT image, is read-only, or its folder takes no working copy.
  static std::optional<image_transaction> begin(const std::filesystem::path& image,
                                                std::string& problem);

  image_transaction(image_transaction&& other) noexcept;
  image_transaction& operator=(image_transaction&&) = delete;
  image_transaction(const image_transaction&) = delete;
  image_transaction& operator=(const image_transaction&) = delete;
  // Discards the working copy unless committed.
  ~image_transaction();

  // The disk to change: the working copy.
  fat_image& disk() { return *working_; }
  // The working copy's path, which someone who cleans up after a signal must remove.
  const std::filesystem::path& working_copy() const { return working_path_; }

  // Makes the changes the image's own. False, with `problem` set and the image unchanged, when
  // that failed; the transaction is over either way.
  bool commit(std::string& problem);
  // Drops the changes; the transaction is over.
  void discard();

 private:
  image_transaction(std::filesystem::path image, std::filesystem::path working, fat_image disk)
      : image_(std::move(image)), working_path_(std::move(working)), working_(std::move(disk)) {}

  std::filesystem::path image_;
  std::filesystem::path working_path_;
  std::optional<fat_image> working_;
  bool open_ = true;
};

}  // namespace install
