/*
 * Loads a FAT disk image from a host file into a volume in memory and later puts the changed
 * volume in the file's place. Opening finds, locks and loads the image and notes its state on
 * disk. Committing checks that this state still holds, writes a working copy in the same folder
 * and renames it over the image, so a failure before the rename leaves the old image whole.
 * Working copies carry a checksum in their name and, until the image is written, in a trailer, by
 * which remove_leftovers knows those of a killed run.
 */
#include "installer/posix/image_file_posix.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "installer/posix/file_io_posix.h"

namespace install {

namespace fs = std::filesystem;

namespace {

// Reads errno, so it has to be called before anything else can change it.
std::string because(const std::string& what) { return what + ": " + std::strerror(errno) + "."; }

// Even root, whom no permission stops, leaves alone an image that nobody may write.
bool writable(const fs::path& image, const struct stat& status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && access(image.c_str(), W_OK) == 0;
}

// Why an image cannot be changed, or empty.
std::string unchangeable(const fs::path& named, const fs::path& target, const struct stat& status) {
  // A commit gives this name a new file, while the other names would go on leading to the old one.
  // The count includes this name, so 3 links are reported as 2 others.
  if (status.st_nlink > 1) {
    return named.string() + " has " + std::to_string(status.st_nlink - 1) +
           " other hard link(s): writing it would part them from it. Install onto a copy.";
  }
  if (!writable(target, status)) return named.string() + " is read-only.";
  const fs::path folder = target.parent_path();
  // Both the working copy and the rename need write permission on the folder, whatever the image's
  // own mode says.
  if (access(folder.c_str(), W_OK) != 0) {
    return because("The folder " + folder.string() + " of " + named.string() +
                   " takes no new file, and the image is written beside itself");
  }
  return {};
}

bool same_times(const timespec& one, const timespec& other) {
  return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

// Must equal the number of X's in the pattern that write_beside gives to mkostemps.
constexpr std::size_t unique_letters = 6;
constexpr std::string_view trailer_heading = "\nKVR-INSTALL WORKING COPY ";

bool all_of_alnum(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// The checksum that a working copy's name carries; none for a name of any other form.
std::optional<std::string> named_checksum(std::string_view name, std::string_view prefix) {
  // A dash and eight hexadecimal digits. For A.IMG a full name looks like
  // ".A.IMG.kvr-install-Xy12ab-0123ABCD". The length is compared first, which keeps the later
  // indexing in range.
  const std::size_t suffix = 1 + 8;
  if (name.size() != prefix.size() + unique_letters + suffix || !name.starts_with(prefix) ||
      !all_of_alnum(name.substr(prefix.size(), unique_letters)) ||
      name[prefix.size() + unique_letters] != '-') {
    return std::nullopt;
  }
  const std::string_view checksum = name.substr(name.size() - 8);
  // Only upper-case digits pass, so the conversion in carries_the_mark cannot throw.
  if (checksum.find_first_not_of("0123456789ABCDEF") != std::string_view::npos) return std::nullopt;
  return std::string(checksum);
}

// The form of the working copies that earlier versions left: the prefix and six letters or
// digits, with no mark to tell them by.
bool is_unmarked_working_copy_name(std::string_view name, std::string_view prefix) {
  return name.size() == prefix.size() + unique_letters && name.starts_with(prefix) &&
         all_of_alnum(name.substr(prefix.size()));
}

// Whether the file holds what the checksum of its name says: the trailer at the end of a copy
// being written, or the whole image once the trailer is cut off.
bool carries_the_mark(const fs::path& path, const std::string& checksum) {
  // A name alone proves nothing about what is there: O_NOFOLLOW refuses a symbolic link, and
  // O_NONBLOCK keeps a FIFO from hanging the run before fstat can rule it out.
  owned_fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  // The 64 spare bytes make room for the trailer, which takes at most 46 with a ten-digit size.
  if (!fd.valid() || fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uintmax_t>(status.st_size) > largest_image_bytes + 64) {
    return false;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  if (!read_all(fd.get(), bytes)) return false;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::uint32_t named = static_cast<std::uint32_t>(std::stoul(checksum, nullptr, 16));
  // The trailer stands at the image's size and repeats the name's checksum.
  const std::size_t trailer_at = text.rfind(trailer_heading);
  if (trailer_at != std::string_view::npos &&
      text.substr(trailer_at) ==
          working_copy_trailer({static_cast<std::uint32_t>(trailer_at), named})) {
    return true;
  }
  // Reached when the trailer is already cut off: a finished copy that was never renamed is known
  // by the checksum of all its bytes.
  content_mark whole;
  whole.add(std::span<const std::uint8_t>(bytes));
  return hex_of(whole.checksum) == checksum;
}

}  // namespace

// Holds the image's own file name, so the copies of another image in the same folder do not match.
std::string working_copy_prefix(const fs::path& target) {
  return "." + target.filename().string() + ".kvr-install-";
}

std::string working_copy_suffix(const content_mark& image) { return "-" + hex_of(image.checksum); }

std::string working_copy_trailer(const content_mark& image) {
  return std::string(trailer_heading) + std::to_string(image.size) + " " + hex_of(image.checksum) +
         "\n";
}

std::optional<image_target> find_image(const fs::path& named, std::string& problem) {
  std::error_code error;
  // Symbolic links are resolved here, so that a commit replaces the image itself and not a link to
  // it.
  fs::path target = fs::canonical(named, error);
  struct stat status {};
  if (error || ::stat(target.c_str(), &status) != 0) {
    problem = named.string() + " does not exist.";
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    problem = named.string() + " is not a disk image file.";
    return std::nullopt;
  }
  return image_target{std::move(target), {status.st_dev, status.st_ino}};
}

std::optional<image_file> image_file::open(const fs::path& named, use how, std::string& problem) {
  // A file put in the image's place between the look and the lock is looked at afresh.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::optional<image_target> target = find_image(named, problem);
    if (!target) return std::nullopt;
    // Not blocking: a FIFO put there meanwhile must not hang the run.
    owned_fd fd(::open(target->path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!fd.valid() || fstat(fd.get(), &status) != 0) {
      problem = because("Cannot read " + named.string());
      return std::nullopt;
    }
    // The name now leads to another file than the one find_image saw, so the look starts again.
    if (!S_ISREG(status.st_mode) ||
        image_identity{status.st_dev, status.st_ino} != target->identity) {
      continue;
    }
    // Checked before load sets aside memory for the whole file.
    if (static_cast<std::uintmax_t>(status.st_size) > largest_image_bytes) {
      problem = named.string() + " is larger than any floppy disk image (2,880 KB).";
      return std::nullopt;
    }
    if (how == use::change) {
      problem = unchangeable(named, target->path, status);
      if (!problem.empty()) return std::nullopt;
    }
    // Runs that only read can share an image; one that changes it needs it alone.
    if (!lock_for_run(fd.get(), how == use::change ? lock_kind::exclusive : lock_kind::shared)) {
      problem = in_use_message(named);
      return std::nullopt;
    }
    // The lock belongs to the opened file, not to its name. Another run may have renamed a new
    // image into place just before the lock was obtained, and changes based on the old one would
    // then undo that run's work.
    struct stat now {};
    if (::stat(target->path.c_str(), &now) != 0 ||
        image_identity{now.st_dev, now.st_ino} != target->identity) {
      continue;
    }
    image_file file(named, std::move(*target), std::move(fd));
    if (!file.load(problem)) return std::nullopt;
    return file;
  }
  problem = named.string() + " kept being replaced while it was opened.";
  return std::nullopt;
}

bool image_file::load(std::string& problem) {
  // Taken under the lock. unchanged_on_disk compares with it later, and write_beside copies its
  // owner and mode.
  if (fstat(fd_.get(), &seen_) != 0) {
    problem = because("Cannot read " + named_.string());
    return false;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(seen_.st_size));
  if (!read_all(fd_.get(), bytes)) {
    problem = because("Cannot read " + named_.string());
    return false;
  }
  std::string fault;
  // Looked at separately from opening the volume, so that a file of another kind and a damaged FAT
  // image get different messages. It has to come before the bytes are moved away.
  if (!read_fat_layout(bytes, fault)) {
    problem = named_.string() + " is not a FAT disk image: " + fault + ".";
    return false;
  }
  volume_ = fat_volume::open(std::move(bytes), fault);
  if (!volume_) {
    problem = named_.string() + " is damaged: " + fault +
              ". Nothing was changed; fsck.fat can repair it (fsck.fat -n " + named_.string() +
              " shows what is wrong).";
    return false;
  }
  volume_->set_timestamp(dos_time_of(std::time(nullptr)));
  return true;
}

image_file::leftovers image_file::remove_leftovers() {
  leftovers found;
  const std::string prefix = working_copy_prefix(target());
  std::error_code error;
  // With the error code given, a folder that cannot be read yields no entries instead of throwing.
  for (const auto& entry : fs::directory_iterator(target().parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    const std::optional<std::string> checksum = named_checksum(name, prefix);
    // A file is deleted only when its name and its contents agree. One with a fitting name but
    // other contents, or one that cannot be deleted, is listed as kept.
    if (checksum && carries_the_mark(entry.path(), *checksum) &&
        ::unlink(entry.path().c_str()) == 0) {
      found.removed.push_back(entry.path().string());
    } else if (checksum || is_unmarked_working_copy_name(name, prefix)) {
      found.kept.push_back(entry.path().string());
    }
  }
  return found;
}

std::string image_file::unchanged_on_disk() const {
  struct stat now {};
  // Identity shows a replaced file, size and modification time one written in place. The change
  // time also catches a write whose modification time was set back, and a new mode, owner or hard
  // link.
  const bool unchanged = ::stat(target().c_str(), &now) == 0 &&
                         image_identity{now.st_dev, now.st_ino} == identity() &&
                         now.st_size == seen_.st_size && same_times(now.st_mtim, seen_.st_mtim) &&
                         same_times(now.st_ctim, seen_.st_ctim);
  if (unchanged) return {};
  return named_.string() +
         " changed on disk during the installation, so it was not written over: the installation "
         "is not on it.";
}

std::string image_file::write_beside(fs::path& written) const {
  // The checksum is part of the file name, so it is worked out before the file is made.
  content_mark image;
  image.add(std::span<const std::uint8_t>(volume_->image()));
  const std::string suffix = working_copy_suffix(image);
  std::string pattern =
      (target().parent_path() / (working_copy_prefix(target()) + "XXXXXX" + suffix));
  // Fills in the six X's in place, so pattern then holds the real name. The suffix length, 9,
  // tells it where they end.
  owned_fd copy(mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC));
  if (!copy.valid()) return because("Cannot write beside " + target().string());
  // Set as soon as the file exists, so that commit can delete it if a later step fails.
  written = pattern;
  // The trailer first, so that a copy that a killed run leaves half written carries the mark;
  // writing the image cuts it off.
  const std::string trailer = working_copy_trailer(image);
  if (pwrite(copy.get(), trailer.data(), trailer.size(), static_cast<off_t>(image.size)) !=
      static_cast<ssize_t>(trailer.size())) {
    return because("Cannot write " + written.string());
  }
  // Comes before fchmod because changing the owner can clear the set-user-ID and set-group-ID
  // bits.
  if (fchown(copy.get(), seen_.st_uid, seen_.st_gid) != 0) {
    // Only root may give a file away; an image owned by whoever ran this is still the image.
  }
  // The data must be on disk before the rename, or a crash could leave the image's name on an
  // incomplete file. Closing is checked too, as it can report a late write error.
  if (fchmod(copy.get(), seen_.st_mode & 07777) != 0 ||
      !write_all_sparse(copy.get(), volume_->image()) || fsync(copy.get()) != 0 || !copy.close()) {
    return because("Cannot write " + written.string());
  }
  return {};
}

std::string image_file::commit() {
  // Nothing to write, or already written: this counts as success and leaves the file alone.
  if (committed_ || !volume_->changed()) return {};
  if (const std::string damage = volume_->damage(); !damage.empty()) {
    return "The changes would have left " + named_.string() + " damaged (" + damage +
           "), so it was not written.";
  }
  if (std::string why = unchanged_on_disk(); !why.empty()) return why;
  fs::path written;
  std::string why = write_beside(written);
  // The copy is in the same folder, hence normally on the same file system, where rename replaces
  // the name in one step: others see the old image or the new one, never a mixture.
  if (why.empty() && ::rename(written.c_str(), target().c_str()) != 0) {
    why = because("Cannot replace " + named_.string());
  }
  if (!why.empty()) {
    // The name is empty when no copy could be made. The reason was put together earlier, so unlink
    // cannot disturb its errno.
    if (!written.empty()) ::unlink(written.c_str());
    return why + " It is as it was.";
  }
  // Syncing the copy covered its contents; the new name is an entry in the folder, which needs a
  // sync of its own.
  sync_folder(target().parent_path());
  committed_ = true;
  return {};
}

}  // namespace install
