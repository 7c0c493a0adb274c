#include "installer/dos/dos_disks_dos.h"

#include <algorithm>
#include <array>

#include "dos/dos_services.h"
#include "installer/dos_names.h"

namespace install {

namespace {

namespace function {
constexpr std::uint8_t select_disk = 0x0E;
constexpr std::uint8_t current_disk = 0x19;
constexpr std::uint8_t set_transfer_address = 0x1A;
constexpr std::uint8_t allocation_information = 0x1B;
constexpr std::uint8_t file_size = 0x23;
constexpr std::uint8_t parse_file_name = 0x29;
constexpr std::uint8_t find_first = 0x4E;
constexpr std::uint8_t true_name = 0x60;
}  // namespace function

constexpr std::uint16_t record_size = 512;
// Files, read-only or not, hidden and system files and folders: everything but a volume label.
constexpr std::uint16_t every_entry = 0x16;
// What DOS reads or writes at most in one call.
constexpr std::size_t largest_transfer = 0xFE00;

bool has_wildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

// A file control block, as functions 29h and 23h fill and read it.
struct file_control_block {
  std::uint8_t drive = 0;
  std::array<char, 11> name{};
  std::uint16_t current_block = 0;
  std::uint16_t record_size = 0;
  std::uint32_t file_size = 0;
  std::array<std::uint8_t, 13> reserved{};
  std::uint32_t random_record = 0;
} __attribute__((packed));
static_assert(sizeof(file_control_block) == 37);

// What function 4Eh leaves in the disk transfer area.
struct found_entry {
  std::array<std::uint8_t, 21> reserved{};
  std::uint8_t attributes = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t size = 0;
  std::array<char, 13> name{};
} __attribute__((packed));
static_assert(sizeof(found_entry) == 43);

// The text of a zero-terminated field, without its zero.
std::string text_of(std::span<const char> field) {
  const std::string_view text(field.data(), field.size());
  return std::string(text.substr(0, text.find('\0')));
}

// The zero-terminated form of a name for the functions that the DOS services do not wrap.
std::string zero_terminated(std::string_view name) { return std::string(name) + '\0'; }

// The canonical name of a folder, DOS 3 and later; empty when DOS gives none.
std::string canonical_folder(std::string_view folder) {
  const std::string name = zero_terminated(std::string(folder) + ".");
  std::array<char, 128> result{};
  dos::registers block;
  block.eax = function::true_name << 8;
  block.esi = dos::offset_of(name.data());
  block.edi = dos::offset_of(result.data());
  dos::call_dos(block);
  if (block.carry()) return {};
  return text_of(result);
}

}  // namespace

std::optional<file_handle> dos_drives::open_handle(std::string_view name) {
  if (has_wildcard(name)) return std::nullopt;
  const dos::result opened = dos::open_file(name);
  if (!opened) return std::nullopt;
  return opened.value;
}

// DOS 3 creates only a new file; before it, the name is tested first (DOS runs one program).
std::optional<file_handle> dos_drives::create_handle(std::string_view name) {
  if (has_wildcard(name)) return std::nullopt;
  dos::result created;
  if (dos::version().major >= 3) {
    created = dos::create_new_file(name);
  } else if (dos::file_attributes(name)) {
    return std::nullopt;
  } else {
    created = dos::create_file(name);
  }
  if (!created) return std::nullopt;
  return created.value;
}

std::optional<std::size_t> dos_drives::read_file(file_handle file, std::span<char> buffer) {
  std::size_t total = 0;
  while (total < buffer.size()) {
    const auto count =
        static_cast<std::uint16_t>(std::min(buffer.size() - total, largest_transfer));
    const dos::result read =
        dos::read_file(static_cast<dos::handle>(file), buffer.data() + total, count);
    if (!read) return std::nullopt;
    total += read.value;
    if (read.value < count) break;
  }
  return total;
}

// A write of no bytes would cut the file at its position: it is not handed to DOS.
std::optional<std::size_t> dos_drives::write_file(file_handle file, std::span<const char> bytes) {
  std::size_t total = 0;
  while (total < bytes.size()) {
    const auto count = static_cast<std::uint16_t>(std::min(bytes.size() - total, largest_transfer));
    const dos::result written =
        dos::write_file(static_cast<dos::handle>(file), bytes.data() + total, count);
    if (!written) return std::nullopt;
    total += written.value;
    if (written.value < count) break;
  }
  return total;
}

bool dos_drives::seek_file(file_handle file, std::uint32_t offset) {
  return static_cast<bool>(dos::seek_file(static_cast<dos::handle>(file), offset));
}

bool dos_drives::close_file(file_handle file) {
  return static_cast<bool>(dos::close_file(static_cast<dos::handle>(file)));
}

// The new name goes into the old one's drive and folder.
bool dos_drives::rename_file(std::string_view old_name, std::string_view new_name) {
  if (has_wildcard(old_name) || has_wildcard(new_name)) return false;
  const std::size_t folder_end = old_name.find_last_of(":\\");
  const std::string_view folder = folder_end == std::string_view::npos
                                      ? std::string_view()
                                      : old_name.substr(0, folder_end + 1);
  return static_cast<bool>(dos::rename_file(old_name, std::string(folder) + std::string(new_name)));
}

bool dos_drives::delete_file(std::string_view name) {
  return !has_wildcard(name) && dos::delete_file(name);
}

// Function 29h parses the name into a file control block; function 23h gives its size in records
// of the block's record size, the last one counted even when partly used.
record_count dos_drives::count_records(std::string_view name) {
  const std::string text = zero_terminated(name);
  file_control_block block_of_file;
  dos::registers block;
  block.eax = function::parse_file_name << 8 | 0x01;  // leading separators skipped
  block.esi = dos::offset_of(text.data());
  block.edi = dos::offset_of(&block_of_file);
  dos::call_dos(block);
  if ((block.eax & 0xFF) != 0) return {name_status::bad_name, 0};  // wildcards or no such drive
  block_of_file.record_size = record_size;
  block = {};
  block.eax = function::file_size << 8;
  block.edx = dos::offset_of(&block_of_file);
  dos::call_dos(block);
  if ((block.eax & 0xFF) != 0) return {name_status::not_found, 0};
  return {name_status::found, block_of_file.random_record & 0x00FFFFFF};
}

std::vector<std::string> dos_drives::entries_named(std::string_view name) {
  if (has_wildcard(name)) return {};
  const std::string text = zero_terminated(name);
  found_entry found;
  dos::registers block;
  block.eax = function::set_transfer_address << 8;
  block.edx = dos::offset_of(&found);
  dos::call_dos(block);
  block = {};
  block.eax = function::find_first << 8;
  block.ecx = every_entry;
  block.edx = dos::offset_of(text.data());
  dos::call_dos(block);
  if (block.carry()) return {};
  return {text_of(found.name)};
}

// Without canonical names (DOS 2), two folders are the same when their texts are.
bool dos_drives::same_folder(std::string_view first, std::string_view second) {
  const std::string first_name = canonical_folder(first);
  const std::string second_name = canonical_folder(second);
  if (first_name.empty() || second_name.empty()) return equal_ignoring_case(first, second);
  return equal_ignoring_case(first_name, second_name);
}

dos_version dos_drives::version() {
  const dos::version_number number = dos::version();
  return {number.major, number.minor};
}

std::optional<disk_free_figures> dos_drives::disk_free(int drive) {
  if (drive < 1 || drive > 26) return std::nullopt;
  const auto figures = dos::free_space(static_cast<std::uint8_t>(drive));
  if (!figures) return std::nullopt;
  return disk_free_figures{figures->sectors_per_cluster, figures->free_clusters,
                           figures->bytes_per_sector};
}

int dos_drives::current_drive() {
  dos::registers block;
  block.eax = function::current_disk << 8;
  dos::call_dos(block);
  return static_cast<int>(block.eax & 0xFF);
}

// DOS reports no failure of a selection: the drive is selected when it is current afterwards.
bool dos_drives::select_drive(int drive_index) {
  if (drive_index < 0 || drive_index > 25) return false;
  dos::registers block;
  block.eax = function::select_disk << 8;
  block.edx = static_cast<std::uint32_t>(drive_index);
  dos::call_dos(block);
  return current_drive() == drive_index;
}

// On DOS 1 the allocation information points at the current drive's allocation table itself.
std::optional<allocation_info> dos_drives::read_allocation_info() {
  dos::registers block;
  block.eax = function::allocation_information << 8;
  dos::call_dos(block);
  if ((block.eax & 0xFF) == 0xFF) return std::nullopt;
  allocation_info info;
  info.sectors_per_cluster = static_cast<std::uint16_t>(block.eax & 0xFF);
  info.bytes_per_sector = block.cx();
  info.clusters = block.dx();
  // 12 bits for each cluster and for the two entries before the first.
  info.table.resize((std::size_t{info.clusters} + 2) * 3 / 2 + 1);
  dos::copy_from_far(info.table.data(), block.ds, block.bx(),
                     static_cast<std::uint16_t>(info.table.size()));
  return info;
}

}  // namespace install
