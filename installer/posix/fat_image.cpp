/*
 * Works on a FAT disk image as a DOS disk by running mtools programs on it and reading what they
 * print. open() first checks the boot sector and keeps its geometry, which free_space() and
 * room_for() later use to count in clusters. A change checks its names and the access mode, looks
 * at the root listing, and then runs a program. The operations share problem_ and disk_full_, and
 * list() and free_space() clear both, so a step that sets them must come after the last lookup.
 */
#include "installer/posix/fat_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "installer/dos_names.h"

namespace install {

namespace fs = std::filesystem;

namespace {

// FAT figures are stored low byte first: the bytes 00 02 give 0x0200, which is 512.
std::uint32_t word_at(const std::array<unsigned char, 512>& sector, std::size_t offset) {
  return sector[offset] | (std::uint32_t{sector[offset + 1]} << 8);
}

std::uint32_t double_word_at(const std::array<unsigned char, 512>& sector, std::size_t offset) {
  return word_at(sector, offset) | (word_at(sector, offset + 2) << 16);
}

// A power of two shares no bit with the number below it, as in 512 & 511 == 0. Zero would pass
// that test, so it is ruled out first.
bool power_of_two(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Why the BIOS parameter block cannot describe a FAT file system, or empty when it can.
std::string bpb_fault(const std::array<unsigned char, 512>& sector, const boot_sector& figures) {
  // 0xEB and 0xE9 are the short and near jumps of the x86.
  if (sector[0] != 0xEB && sector[0] != 0xE9) return "its boot sector does not begin with a jump";
  if (!power_of_two(figures.bytes_per_sector) || figures.bytes_per_sector < 128 ||
      figures.bytes_per_sector > 4096) {
    return "its boot sector gives no valid sector size";
  }
  if (!power_of_two(figures.sectors_per_cluster)) {
    return "its boot sector gives no valid cluster size";
  }
  // FAT32 leaves the 16-bit table size at 0x16 zero and keeps a 32-bit one at 0x24.
  const bool fat32 = word_at(sector, 0x16) == 0;
  const std::uint32_t sectors_per_fat =
      fat32 ? double_word_at(sector, 0x24) : word_at(sector, 0x16);
  // Offset 0x0E counts the reserved sectors, the boot sector among them, and 0x10 the copies of
  // the allocation table; neither can be zero.
  if (word_at(sector, 0x0E) == 0 || sector[0x10] == 0 || sectors_per_fat == 0 ||
      figures.total_sectors == 0) {
    return "its boot sector gives no allocation table";
  }
  // A media byte of 0 is let through, while 0x01 to 0xEF are refused.
  if (figures.media < 0xF0 && figures.media != 0) return "its boot sector gives no media type";
  return {};
}

bool has_forbidden_character(std::string_view part) {
  return std::any_of(part.begin(), part.end(), [](char c) {
    // Without the cast, characters from 0x80 up would be negative where char is signed and would
    // be refused as control characters.
    return static_cast<unsigned char>(c) < 0x20 ||
           std::string_view(" \"*+,./:;<=>?[\\]|").find(c) != std::string_view::npos;
  });
}

// "NAME    EXT      1234 date time" or "NAME         <DIR>  date time" as mdir lists it.
std::optional<dos_entry> entry_of_line(const std::string& line) {
  // The name fills columns 0 to 7, column 8 is blank and the extension fills 9 to 11. A line that
  // starts with a space, such as the total of free bytes, is no entry.
  if (line.size() < 13 || line[0] == ' ' || line[8] != ' ') return std::nullopt;
  auto trimmed = [](std::string text) {
    // For text that is all blanks the search gives npos, and npos + 1 wraps to 0, so everything is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  dos_entry entry;
  entry.name = trimmed(line.substr(0, 8));
  const std::string extension = trimmed(line.substr(9, 3));
  if (!extension.empty()) entry.name += "." + extension;
  std::istringstream rest(line.substr(12));
  std::string size;
  rest >> size;
  if (size == "<DIR>") {
    entry.folder = true;
  } else if (!size.empty() && std::all_of(size.begin(), size.end(), ::isdigit)) {
    entry.size = static_cast<std::uint32_t>(std::strtoul(size.c_str(), nullptr, 10));
  } else {
    return std::nullopt;
  }
  return entry;
}

// "   1 457 664 bytes free": mdir groups the digits with spaces.
std::optional<std::uint64_t> bytes_free_of_line(const std::string& line) {
  const std::size_t end = line.find(" bytes free");
  if (end == std::string::npos) return std::nullopt;
  std::uint64_t bytes = 0;
  bool digits = false;
  for (char c : line.substr(0, end)) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') return std::nullopt;
    // The groups "1 457 664" run together into 1457664, since the spaces between them are skipped.
    bytes = bytes * 10 + static_cast<std::uint64_t>(c - '0');
    digits = true;
  }
  // The flag tells a line without a number from a full disk that reports 0.
  if (!digits) return std::nullopt;
  return bytes;
}

std::string first_line(const std::string& text) {
  const std::size_t end = text.find('\n');
  // Without a line break `end` is npos, and the whole text is returned.
  return text.substr(0, end);
}

}  // namespace

std::optional<boot_sector> read_boot_sector(const fs::path& image, std::string& problem) {
  std::error_code error;
  const fs::file_status status = fs::status(image, error);
  if (error || !fs::exists(status)) {
    problem = image.string() + " does not exist.";
    return std::nullopt;
  }
  if (!fs::is_regular_file(status)) {
    problem = image.string() + " is not a disk image file.";
    return std::nullopt;
  }
  std::ifstream in(image, std::ios::binary);
  std::array<unsigned char, 512> sector{};
  if (!in.read(reinterpret_cast<char*>(sector.data()), sector.size())) {
    // A failed read has two causes: the file could not be opened, or it holds fewer than 512
    // bytes.
    problem = in.is_open()
                  ? image.string() + " is not a FAT disk image: it is shorter than a boot sector."
                  : image.string() + " cannot be read: " + std::strerror(errno) + ".";
    return std::nullopt;
  }
  boot_sector figures;
  figures.bytes_per_sector = word_at(sector, 0x0B);
  figures.sectors_per_cluster = sector[0x0D];
  // A 16-bit sector count of zero means that the count is in the 32-bit field at 0x20, which
  // larger volumes use.
  figures.total_sectors =
      word_at(sector, 0x13) != 0 ? word_at(sector, 0x13) : double_word_at(sector, 0x20);
  figures.media = sector[0x15];
  if (const std::string fault = bpb_fault(sector, figures); !fault.empty()) {
    problem = image.string() + " is not a FAT disk image: " + fault + ".";
    return std::nullopt;
  }
  const std::uint64_t size = fs::file_size(image, error);
  // The product is taken in 64 bits, as it can pass 4 GB. For 2880 sectors of 512 bytes the file
  // needs at least 1474560 bytes; a longer file is accepted.
  if (error || size < std::uint64_t{figures.total_sectors} * figures.bytes_per_sector) {
    problem =
        image.string() + " is not a whole FAT disk image: it is shorter than its boot sector says.";
    return std::nullopt;
  }
  return figures;
}

std::optional<std::string> root_file_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  // The name is split at its first dot, so "A.B.C" has the extension "B.C" and fails on the dot in
  // it. ".TXT" fails for its empty base, and "NAME." for a dot with nothing after it.
  if (base.empty() || base.size() > 8 || extension.size() > 3 || has_forbidden_character(base) ||
      has_forbidden_character(extension) || (dot != std::string_view::npos && extension.empty())) {
    return std::nullopt;
  }
  return upper_case(name);
}

std::vector<std::string> mtools_environment() {
  // HOME and MTOOLSRC point where no configuration can be, so only the system's file is read,
  // and the variables below override what it may say.
  std::vector<std::string> environment = {
      "HOME=/dev/null",      "MTOOLSRC=/dev/null",        "LC_ALL=C",
      "MTOOLS_SKIP_CHECK=1", "MTOOLS_NO_VFAT=1",          "MTOOLS_LOWER_CASE=0",
      "MTOOLS_DOTTED_DIR=0", "MTOOLS_FAT_COMPATIBILITY=1"};
  for (const char* kept : {"PATH", "TZ"}) {
    // A variable that is not set is left out, since a string cannot be made from a null pointer.
    if (const char* value = std::getenv(kept))
      environment.push_back(std::string(kept) + "=" + value);
  }
  return environment;
}

std::optional<fat_image> fat_image::open(const fs::path& image, access mode, std::string& problem) {
  const std::optional<boot_sector> geometry = read_boot_sector(image, problem);
  if (!geometry) return std::nullopt;
  // The constructor is private, so an image comes from here with checked geometry; its cluster
  // size is therefore not zero when free_space() divides by it.
  return fat_image(image, mode, *geometry);
}

bool fat_image::run(const std::string& program, std::vector<std::string> arguments,
                    std::string_view input, std::string* output) {
  // The -i option names the image file that "::" stands for in the other arguments.
  arguments.insert(arguments.begin(), {"-i", path_.string()});
  const child_run result = run_child(program, arguments, mtools_environment(), input);
  // The output is handed over even when the program failed. problem_ is set on failure but not
  // cleared on success.
  if (output) *output = result.output;
  if (result.succeeded()) return true;
  problem_ =
      result.errors.empty() ? program + " failed on " + path_.string() : first_line(result.errors);
  return false;
}

std::optional<fat_image::directory> fat_image::read_directory() {
  std::string listing;
  if (!run("mdir", {"-a", "::"}, {}, &listing)) return std::nullopt;
  directory result;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    // Each line is tried as an entry first and then as the free-space total; headings and other
    // lines match neither and are dropped. bytes_free stays empty when no total was found.
    if (auto entry = entry_of_line(line)) {
      result.entries.push_back(std::move(*entry));
    } else if (auto bytes = bytes_free_of_line(line)) {
      result.bytes_free = bytes;
    }
  }
  return result;
}

std::optional<std::string> fat_image::checked_name(std::string_view name) {
  std::optional<std::string> checked = root_file_name(name);
  if (!checked) problem_ = "\"" + std::string(name) + "\" is not a DOS file name.";
  return checked;
}

// True means that the caller must stop, with problem_ already set.
bool fat_image::refuse_change() {
  if (mode_ == access::read_write) return false;
  problem_ = path_.string() + " is open for reading only.";
  return true;
}

std::optional<std::vector<dos_entry>> fat_image::list() {
  disk_full_ = false;
  // Starting from an empty problem_ lets callers of find() tell a missing entry, which leaves it
  // empty, from a listing that failed.
  problem_.clear();
  std::optional<directory> listing = read_directory();
  if (!listing) return std::nullopt;
  return std::move(listing->entries);
}

std::optional<dos_entry> fat_image::find(std::string_view name) {
  const std::optional<std::string> wanted = checked_name(name);
  if (!wanted) return std::nullopt;
  const std::optional<std::vector<dos_entry>> entries = list();
  if (!entries) return std::nullopt;
  for (const dos_entry& entry : *entries) {
    // Both sides are upper case: `wanted` through root_file_name(), the entry as mdir lists it.
    if (entry.name == *wanted) return entry;
  }
  return std::nullopt;
}

std::optional<std::string> fat_image::read(std::string_view name) {
  const std::optional<dos_entry> entry = find(name);
  if (!entry || entry->folder) {
    // When problem_ is empty here the lookup itself worked, and the name is missing or is a
    // folder.
    if (problem_.empty()) problem_ = std::string(name) + " is not a file on " + path_.string();
    return std::nullopt;
  }
  std::string bytes;
  if (!run("mcopy", {"-n", "::" + entry->name, "-"}, {}, &bytes)) return std::nullopt;
  // The exit status alone does not show that the output is whole, so its length is compared with
  // the size in the listing.
  if (bytes.size() != entry->size) {
    problem_ = "reading " + entry->name + " gave " + std::to_string(bytes.size()) + " of its " +
               std::to_string(entry->size) + " bytes";
    return std::nullopt;
  }
  return bytes;
}

bool fat_image::write(std::string_view name, std::string_view bytes) {
  const std::optional<std::string> wanted = checked_name(name);
  if (!wanted || refuse_change()) return false;
  const std::optional<dos_entry> existing = find(*wanted);
  // No entry together with a problem means that the folder could not be read, so whether the name
  // is a folder is unknown and nothing is written.
  if (!existing && !problem_.empty()) return false;
  if (existing && existing->folder) {
    problem_ = *wanted + " is a folder on " + path_.string();
    return false;
  }
  // mcopy can end with status 0 after storing only part of a file on a full disk, so the size
  // stored decides.
  const child_run result = run_child("mcopy", {"-i", path_.string(), "-o", "-", "::" + *wanted},
                                     mtools_environment(), bytes);
  // This lookup clears problem_ and disk_full_, so both are set further down. The result of mcopy
  // was kept in a variable of its own and is not affected.
  const std::optional<dos_entry> stored = find(*wanted);
  if (result.succeeded() && result.errors.empty() && stored && stored->size == bytes.size()) {
    return true;
  }
  const std::string why = first_line(result.errors);
  // What was stored of the file is deleted, so no partial copy remains under the name. If mdel
  // fails, the problem it sets is overwritten below by the reason for the failed write.
  if (stored) run("mdel", {"::" + *wanted});
  // A full disk is recognized by mcopy's words or by a short file after a successful exit: 4096
  // bytes stored of 5000 with status 0 counts as full.
  disk_full_ = why.find("full") != std::string::npos || why.find("space") != std::string::npos ||
               (result.succeeded() && stored && stored->size < bytes.size());
  problem_ = !why.empty() ? why : "writing " + *wanted + " on " + path_.string() + " failed";
  return false;
}

bool fat_image::rename(std::string_view old_name, std::string_view new_name) {
  const std::optional<std::string> from = checked_name(old_name);
  // The new name is checked only if the old one passed, so problem_ keeps the first fault.
  const std::optional<std::string> to = from ? checked_name(new_name) : std::nullopt;
  if (!to || refuse_change()) return false;
  const std::optional<std::vector<dos_entry>> entries = list();
  if (!entries) return false;
  const auto named = [&](const std::string& wanted) {
    return std::any_of(entries->begin(), entries->end(),
                       [&](const dos_entry& entry) { return entry.name == wanted; });
  };
  if (!named(*from)) {
    problem_ = *from + " does not exist on " + path_.string();
    return false;
  }
  // The names are compared in upper case, so renaming "a.txt" to "A.TXT" is refused as existing.
  if (named(*to)) {
    problem_ = *to + " exists already on " + path_.string();
    return false;
  }
  return run("mren", {"::" + *from, *to});
}

bool fat_image::remove(std::string_view name) {
  const std::optional<std::string> wanted = checked_name(name);
  if (!wanted || refuse_change()) return false;
  const std::optional<dos_entry> entry = find(*wanted);
  // A missing file and a folder both give false with problem_ empty; a listing that failed leaves
  // its reason there.
  if (!entry || entry->folder) return false;
  return run("mdel", {"::" + *wanted});
}

std::optional<image_free_space> fat_image::free_space() {
  disk_full_ = false;
  problem_.clear();
  const std::optional<directory> listing = read_directory();
  if (!listing) return std::nullopt;
  if (!listing->bytes_free) {
    problem_ = "mdir gave no free space for " + path_.string();
    return std::nullopt;
  }
  image_free_space figures;
  figures.bytes_per_sector = geometry_.bytes_per_sector;
  figures.sectors_per_cluster = geometry_.sectors_per_cluster;
  // The division drops any part of a cluster. With clusters of 512 bytes, 1457664 bytes free are
  // 2847 clusters.
  figures.free_clusters =
      static_cast<std::uint32_t>(*listing->bytes_free / geometry_.cluster_bytes());
  return figures;
}

std::optional<std::uint64_t> fat_image::room_for(std::string_view name) {
  const std::optional<std::string> wanted = checked_name(name);
  if (!wanted) return std::nullopt;
  const std::optional<image_free_space> free = free_space();
  const std::optional<dos_entry> replaced = free ? find(*wanted) : std::nullopt;
  // find() clears the problem before its own listing, so a failure of free_space() has to be seen
  // from `free`, and one of find() from problem_.
  if (!free || !problem_.empty()) return std::nullopt;
  const std::uint64_t cluster = geometry_.cluster_bytes();
  // A file occupies whole clusters, so its size is rounded up: 1500 bytes in clusters of 1024 give
  // (1500 + 1023) / 1024 = 2 clusters, or 2048 bytes. A folder adds nothing, as write() refuses to
  // replace it.
  const std::uint64_t replaced_bytes =
      replaced && !replaced->folder ? (replaced->size + cluster - 1) / cluster * cluster : 0;
  return free->bytes() + replaced_bytes;
}

}  // namespace install
