/*
 * Keeps DOS drives as maps from path to contents and serves the installer's file and drive calls
 * from them. A name goes through locate, which finds its drive and key, and an open handle keeps
 * that drive, the key and its own position. Operations ask the fault plan whether to fail and put
 * their outcome in the journal; those that changed a disk then call count_change, which may throw
 * to end the run. That call comes after the change and its journal entry, so both survive a stop.
 */
#include "tests/support/dos_disks_simulated.h"

#include <algorithm>
#include <utility>

#include "installer/dos_names.h"

namespace install {

namespace {

std::string drive_name(char letter) { return std::string(1, letter) + ":"; }

std::string with_result(std::string entry, bool worked) {
  return worked ? entry : entry + " failed";
}

}  // namespace

// A name without a drive is put on A here, whichever drive is selected, while locate puts it on
// the current drive. A name that cannot be split is only upper-cased, the same text the operations
// journal for it.
std::string simulated_disks::full_name_of(std::string_view name) {
  const auto parsed = split_dos_name(name);
  if (!parsed) return upper_case(name);
  return drive_name(parsed->drive.value_or('A')) + parsed->path;
}

simulated_disks::simulated_disks(fault_plan& faults, std::vector<std::string>& journal)
    : faults_(faults), journal_(journal) {
  // The lookup alone creates drive A with its default figures, so locate and select_drive find it
  // from the start.
  drives_['A'];
}

// The letter is upper-cased, so 'b' and 'B' give the same drive. The map never moves its elements,
// so this reference and the drive pointers held by open files stay valid as more drives are added.
simulated_drive& simulated_disks::add_drive(char letter) {
  return drives_[upper_case(std::string_view(&letter, 1))[0]];
}

simulated_drive& simulated_disks::drive(char letter) { return add_drive(letter); }

// Sets up a disk without a journal entry, a fault or a counted change, and without a check of the
// capacity. A missing drive is added, an existing file is replaced, and a name that cannot be
// split is ignored.
void simulated_disks::put_file(std::string_view name, std::string contents) {
  const auto parsed = split_dos_name(name);
  if (!parsed) return;
  drive(parsed->drive.value_or('A')).files[parsed->path] = std::move(contents);
}

// Looks the drive up with find, so asking about a file never adds a drive.
std::optional<std::string> simulated_disks::file(std::string_view name) const {
  const auto parsed = split_dos_name(name);
  if (!parsed) return std::nullopt;
  const auto disk = drives_.find(parsed->drive.value_or('A'));
  if (disk == drives_.end()) return std::nullopt;
  const auto found = disk->second.files.find(parsed->path);
  if (found == disk->second.files.end()) return std::nullopt;
  return found->second;
}

// A name on a drive that was never added gives nothing, just as one that cannot be split does.
// With current_drive_ at 1, "X.COM" is found under "B:X.COM". The result points into drives_, so
// changes made through it are changes to the disk.
std::optional<simulated_disks::located> simulated_disks::locate(std::string_view name) {
  const auto parsed = split_dos_name(name);
  if (!parsed) return std::nullopt;
  const char letter = parsed->drive.value_or(static_cast<char>('A' + current_drive_));
  const auto disk = drives_.find(letter);
  if (disk == drives_.end()) return std::nullopt;
  return located{&disk->second, parsed->path, drive_name(letter) + parsed->path};
}

std::optional<file_handle> simulated_disks::open_handle(std::string_view name) {
  const auto where = locate(name);
  const std::string full = where ? where->full_name : upper_case(name);
  // The plan is asked even when the file is missing, but not when the name leads to no drive.
  const bool worked =
      where && !faults_.faulted(operation::open, full) && where->drive->files.count(where->key);
  note(with_result("open " + full, worked));
  if (!worked) return std::nullopt;
  // Handles count up and are not reused, so a closed handle stays unknown instead of reaching a
  // later file.
  open_files_[next_handle_] = {*where, 0};
  return next_handle_++;
}

std::optional<file_handle> simulated_disks::create_handle(std::string_view name) {
  const auto where = locate(name);
  const std::string full = where ? where->full_name : upper_case(name);
  // An existing file makes creation fail and keeps its contents; the plan is asked only when the
  // file is absent.
  const bool worked =
      where && !where->drive->files.count(where->key) && !faults_.faulted(operation::create, full);
  note(with_result("create " + full, worked));
  if (!worked) return std::nullopt;
  where->drive->files[where->key].clear();
  open_files_[next_handle_] = {*where, 0};
  // The empty file is already on the disk when this throws, but the caller never receives its
  // handle.
  count_change();
  return next_handle_++;
}

// The file is looked up again at each use, because a delete or rename may have removed the key
// since the handle was opened. The null result then makes reads and writes fail.
std::string* simulated_disks::contents(const open_entry& entry) {
  const auto found = entry.where.drive->files.find(entry.where.key);
  return found == entry.where.drive->files.end() ? nullptr : &found->second;
}

// An unknown handle fails without a journal entry, since there is no name to write; write, seek
// and close do the same.
std::optional<std::size_t> simulated_disks::read_file(file_handle file, std::span<char> buffer) {
  const auto open = open_files_.find(file);
  if (open == open_files_.end()) return std::nullopt;
  auto& entry = open->second;
  const std::string* data = contents(entry);
  const std::string heading =
      "read " + entry.where.full_name + " " + std::to_string(buffer.size()) + " ";
  if (!data || faults_.faulted(operation::read, entry.where.full_name)) {
    note(heading + "failed");
    return std::nullopt;
  }
  // A seek may have put the position past the end. Without this limit the subtraction below would
  // wrap to a huge count; with it, such a read succeeds with 0 bytes.
  const std::size_t start = std::min<std::size_t>(entry.position, data->size());
  std::size_t count = std::min(buffer.size(), data->size() - start);
  // Half is rounded down: 5 bytes become 2, and a single byte becomes 0, which the caller sees as
  // the end of the file.
  if (faults_.faulted(operation::short_read, entry.where.full_name)) count /= 2;
  std::copy_n(data->begin() + static_cast<std::ptrdiff_t>(start), count, buffer.begin());
  entry.position = static_cast<std::uint32_t>(start + count);
  note(heading + "-> " + std::to_string(count));
  return count;
}

// The sum is kept in 64 bits and limited at the end, so that very large contents cannot wrap round
// and make a full disk look empty.
std::uint32_t simulated_disks::bytes_used(const simulated_drive& disk) const {
  std::uint64_t used = 0;
  for (const auto& [name, data] : disk.files) used += data.size();
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(used, UINT32_MAX));
}

std::optional<std::size_t> simulated_disks::write_file(file_handle file,
                                                       std::span<const char> bytes) {
  const auto open = open_files_.find(file);
  if (open == open_files_.end()) return std::nullopt;
  auto& entry = open->second;
  std::string* data = contents(entry);
  const std::string heading =
      "write " + entry.where.full_name + " " + std::to_string(bytes.size()) + " ";
  if (!data || faults_.faulted(operation::write, entry.where.full_name)) {
    note(heading + "failed");
    return std::nullopt;
  }
  const std::uint32_t used = bytes_used(*entry.where.drive);
  // put_file can fill a drive beyond its capacity, and the unsigned subtraction would then wrap,
  // hence the comparison first.
  const std::size_t room =
      entry.where.drive->capacity > used ? entry.where.drive->capacity - used : 0;
  const std::size_t overwritable =
      data->size() > entry.position ? data->size() - entry.position : 0;
  // Replacing existing bytes takes no new room. With a capacity of 1000, 900 bytes used and the
  // position at 50 in a file of 200, 150 bytes can be overwritten and 100 added, so a write of 300
  // stores 250. A full disk is thus a successful write with a smaller count.
  std::size_t stored = std::min(bytes.size(), overwritable + room);
  // The half is taken from the bytes asked for, so a nearly full disk can still store fewer than
  // that.
  if (faults_.faulted(operation::short_write, entry.where.full_name))
    stored = std::min(stored, bytes.size() / 2);
  // After a seek past the end, the gap up to the position is filled with zero bytes.
  if (data->size() < entry.position + stored) data->resize(entry.position + stored);
  std::copy_n(bytes.begin(), stored, data->begin() + entry.position);
  entry.position += static_cast<std::uint32_t>(stored);
  note(heading + "-> " + std::to_string(stored));
  if (stored > 0) count_change();
  return stored;
}

// The offset is not compared with the size of the file; reading and writing deal with a position
// past the end. A faulted seek leaves the position where it was.
bool simulated_disks::seek_file(file_handle file, std::uint32_t offset) {
  const auto open = open_files_.find(file);
  if (open == open_files_.end()) return false;
  const bool worked = !faults_.faulted(operation::seek, open->second.where.full_name);
  note(with_result("seek " + open->second.where.full_name + " " + std::to_string(offset), worked));
  if (worked) open->second.position = offset;
  return worked;
}

bool simulated_disks::close_file(file_handle file) {
  const auto open = open_files_.find(file);
  if (open == open_files_.end()) return false;
  // Copied because the erase destroys the entry that holds the name. The handle is gone even when
  // the close is then reported as failed.
  const std::string full = open->second.where.full_name;
  open_files_.erase(open);
  const bool worked = !faults_.faulted(operation::close, full);
  note(with_result("close " + full, worked));
  return worked;
}

// Changes count only while a stop is set. With a stop after 2, a create followed by a write throws
// out of the write, whose bytes are by then in the file. The stop is cleared before the throw, so
// operations after a catch run on normally.
void simulated_disks::count_change() {
  if (stop_after_ && ++changes_ == *stop_after_) {
    stop_after_.reset();
    throw simulated_stop{};
  }
}

// Only the path of the new name is used, so the file stays on its drive whatever drive the new
// name gives. A target that exists makes the rename fail, and that includes the file's own name.
bool simulated_disks::rename_file(std::string_view old_name, std::string_view new_name) {
  const auto where = locate(old_name);
  const auto target = split_dos_name(new_name);
  const std::string full = where ? where->full_name : upper_case(old_name);
  bool worked = where && target && !faults_.faulted(operation::rename, full);
  if (worked) {
    auto& files = where->drive->files;
    const auto source = files.find(where->key);
    worked = source != files.end() && !files.count(target->path);
    if (worked) {
      // Inserting into a map leaves the source iterator valid, so the contents can be moved before
      // the old key is erased.
      files[target->path] = std::move(source->second);
      files.erase(where->key);
    }
  }
  note(with_result("rename " + full + " " + upper_case(new_name), worked));
  if (worked) count_change();
  return worked;
}

bool simulated_disks::delete_file(std::string_view name) {
  const auto where = locate(name);
  const std::string full = where ? where->full_name : upper_case(name);
  const bool deleted = where && !faults_.faulted(operation::remove, full) &&
                       where->drive->files.erase(where->key) > 0;
  note(with_result("delete " + full, deleted));
  if (deleted) count_change();
  return deleted;
}

// A planned fault looks the same as a missing file, while a name on an unknown drive counts as a
// bad name.
record_count simulated_disks::count_records(std::string_view name) {
  const auto where = locate(name);
  if (!where) {
    note("size " + upper_case(name) + " bad name");
    return {name_status::bad_name, 0};
  }
  const auto found = where->drive->files.find(where->key);
  if (faults_.faulted(operation::count_records, where->full_name) ||
      found == where->drive->files.end()) {
    note("size " + where->full_name + " not found");
    return {name_status::not_found, 0};
  }
  // Rounds up to whole records of 512 bytes: 0 bytes give 0 records, 512 give 1 and 513 give 2.
  const auto records = static_cast<std::uint32_t>((found->second.size() + 511) / 512);
  note("size " + where->full_name + " " + std::to_string(records) + " records");
  return {name_status::found, records};
}

std::vector<std::string> simulated_disks::entries_named(std::string_view name) {
  const auto where = locate(name);
  if (!where || !where->drive->files.count(where->key)) return {};
  // Drops the folders from the key. Without a backslash find_last_of gives npos, and adding 1
  // wraps it to 0, which keeps the whole key.
  return {where->key.substr(where->key.find_last_of('\\') + 1)};
}

// Folders are named by their drive and path; a drive is never another drive's folder.
bool simulated_disks::same_folder(std::string_view first, std::string_view second) {
  // A made-up file name is appended so that locate can fill in the default drive: with A current,
  // an empty folder becomes "A:X". Folders that cannot be located give an empty string and match
  // nothing, not even themselves.
  const auto folder = [this](std::string_view name) {
    const auto where = locate(std::string(name) + "X");
    return where ? where->full_name : std::string();
  };
  const std::string one = folder(first);
  return !one.empty() && one == folder(second);
}

// Drive 0 is the current drive and 1 is A, unlike select_drive, where A is 0.
std::optional<disk_free_figures> simulated_disks::disk_free(int drive_number) {
  const char letter =
      static_cast<char>('A' + (drive_number == 0 ? current_drive_ : drive_number - 1));
  const auto disk = drives_.find(letter);
  const bool worked = drive_number >= 0 && disk != drives_.end() &&
                      !faults_.faulted(operation::disk_free, drive_name(letter));
  note(with_result("free space " + std::to_string(drive_number), worked));
  if (!worked) return std::nullopt;
  const simulated_drive& found = disk->second;
  if (found.free_figures) return found.free_figures;
  const std::uint32_t used = bytes_used(found);
  const std::uint32_t free_bytes = found.capacity > used ? found.capacity - used : 0;
  // An empty drive with the default figures has clusters of 1024 bytes, and 362496 / 1024 gives
  // 354 free; one stored byte lowers that to 353. The minimum of 1 keeps a drive set up with zero
  // sectors or bytes from dividing by zero.
  const std::uint32_t cluster =
      std::max(1u, 1u * found.sectors_per_cluster * found.bytes_per_sector);
  const auto clusters =
      static_cast<std::uint16_t>(std::min<std::uint32_t>(free_bytes / cluster, 0xFFFF));
  return disk_free_figures{found.sectors_per_cluster, clusters, found.bytes_per_sector};
}

// Only a drive that was added can be selected, and a failure keeps the current one, so
// current_drive_ always names an existing drive.
bool simulated_disks::select_drive(int drive_index) {
  const char letter = static_cast<char>('A' + drive_index);
  const bool worked = drive_index >= 0 && drive_index < 26 && drives_.count(letter) &&
                      !faults_.faulted(operation::select_drive, drive_name(letter));
  note(with_result("select " + drive_name(letter), worked));
  if (worked) current_drive_ = drive_index;
  return worked;
}

std::optional<allocation_info> simulated_disks::read_allocation_info() {
  const char letter = static_cast<char>('A' + current_drive_);
  const auto& info = drives_[letter].allocation;
  const bool worked =
      info.has_value() && !faults_.faulted(operation::allocation_info, drive_name(letter));
  note(with_result("allocation table " + drive_name(letter), worked));
  if (!worked) return std::nullopt;
  return info;
}

}  // namespace install
