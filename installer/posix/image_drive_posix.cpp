/*
 * Carries out DOS file calls on drives that are FAT volumes in memory. An open file is a private
 * copy of its bytes in files_, found by its handle: reads, writes and seeks touch that copy alone,
 * and closing a created file stores it in the volume. Calls that take a path ask the volume afresh
 * each time. A letter that was never added, or a handle that is not open, makes most calls throw
 * from at(), so has() and owns() come first.
 */
#include "installer/posix/image_drive_posix.h"

#include <algorithm>
#include <cstring>

namespace install {

namespace {

// DOS reports free space in 16-bit figures.
std::uint16_t clamped_to_word(std::uint64_t value) {
  // The limit is applied before the cast, which alone would keep the low 16 bits and turn 65536
  // free clusters into 0 instead of 65535.
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(value, 0xFFFF));
}

// What a failed look-up means to DOS: a folder on the way that is missing is a file not found.
name_status status_of(fat_status status) {
  switch (status) {
    case fat_status::done:
      return name_status::found;
    case fat_status::bad_name:
      return name_status::bad_name;
    default:
      return name_status::not_found;
  }
}

bool is_bare_name(std::string_view name) {
  return name.find_first_of("\\/:") == std::string_view::npos;
}

}  // namespace

bool image_drives::done(fat_status status) {
  // Success empties the reason, so an old failure does not outlive a later change that worked.
  failure_ = status == fat_status::done ? std::string() : std::string(describe(status));
  return status == fat_status::done;
}

void image_drives::add(char letter, fat_volume& volume, image_identity identity) {
  // Only the volume's address is kept, so the volume must stay in place for as long as the drive
  // is used. Adding a letter again replaces its drive.
  drives_.insert_or_assign(letter, drive{&volume, identity});
}

file_handle image_drives::next_handle() {
  // Counts up past handles still in use; the first one given out is 0x40000001.
  while (files_.count(++last_handle_) != 0) {
  }
  return last_handle_;
}

std::optional<file_handle> image_drives::open_file(char letter, std::string_view path) {
  // The copy is taken now, so later changes to the file on the volume do not show through this
  // handle.
  std::optional<std::string> bytes = volume(letter).read(path);
  if (!bytes) return std::nullopt;
  const file_handle handle = next_handle();
  files_.emplace(handle, open_file_state{letter, std::string(path), std::move(*bytes)});
  return handle;
}

std::optional<file_handle> image_drives::create_file(char letter, std::string_view path) {
  fat_volume& disk = volume(letter);
  // Only a name that is not found may be created. A name already there is reported as existing,
  // and any other status keeps its own reason.
  if (const fat_status found = disk.find(path).status; found != fat_status::not_found) {
    done(found == fat_status::done ? fat_status::exists : found);
    return std::nullopt;
  }
  // Measured once, at creation; write_file compares with this figure and does not ask the volume
  // again.
  const std::uint64_t room = disk.room_for(path);
  // The entry is there from now on, as DOS makes it, so that the name is taken.
  if (!done(disk.write(path, {}))) return std::nullopt;
  const file_handle handle = next_handle();
  files_.emplace(handle, open_file_state{letter, std::string(path), {}, 0, true, room});
  return handle;
}

std::optional<std::size_t> image_drives::read_file(file_handle file, std::span<char> buffer) {
  open_file_state& state = files_.at(file);
  // The inner min keeps the unsigned subtraction from wrapping after a seek past the end: with 100
  // bytes and position 300 it gives 100 - 100 = 0, which reads as end of file.
  const std::size_t count =
      std::min(buffer.size(), state.bytes.size() - std::min(state.position, state.bytes.size()));
  if (count > 0) std::memcpy(buffer.data(), state.bytes.data() + state.position, count);
  state.position += count;
  return count;
}

std::optional<std::size_t> image_drives::write_file(file_handle file, std::span<const char> bytes) {
  open_file_state& state = files_.at(file);
  // A file from open_file is for reading only.
  if (!state.written) return std::nullopt;
  // What does not fit the free clusters is not stored, as on a full DOS disk.
  const std::uint64_t end = std::min<std::uint64_t>(state.position + bytes.size(), state.room);
  // With room for 1024 bytes, a first write of 1500 stores 1024 and the next stores 0. A position
  // already past the room also gives 0 rather than a wrapped difference.
  const std::size_t stored =
      end > state.position ? static_cast<std::size_t>(end - state.position) : 0;
  // The copy only grows, so a write in the middle replaces bytes in place; a gap left by seeking
  // past the end is filled with zero bytes.
  if (state.bytes.size() < state.position + stored) state.bytes.resize(state.position + stored);
  std::copy_n(bytes.data(), stored,
              state.bytes.begin() + static_cast<std::ptrdiff_t>(state.position));
  state.position += stored;
  return stored;
}

bool image_drives::seek_file(file_handle file, std::uint32_t offset) {
  // Any offset is accepted, even past the end; reading and writing deal with it.
  files_.at(file).position = offset;
  return true;
}

bool image_drives::close_file(file_handle file) {
  const auto found = files_.find(file);
  if (found == files_.end()) return false;
  // The state is taken out before the volume is written, so the handle is gone even when storing
  // fails, and a second close returns false.
  const open_file_state state = std::move(found->second);
  files_.erase(found);
  return !state.written || done(volume(state.letter).write(state.path, state.bytes));
}

bool image_drives::rename_file(char letter, std::string_view path, std::string_view new_name) {
  const fat_lookup found = volume(letter).find(path);
  // Only files are renamed, as on a host folder.
  if (found.status != fat_status::done || found.entry.folder || !is_bare_name(new_name)) {
    // This refusal gives no reason, so one left from an earlier change must not be shown for it.
    failure_.clear();
    return false;
  }
  return done(volume(letter).rename(path, new_name));
}

bool image_drives::delete_file(char letter, std::string_view path) {
  return done(volume(letter).remove(path));
}

record_count image_drives::count_records(char letter, std::string_view path) {
  const fat_lookup found = volume(letter).find(path);
  if (found.status != fat_status::done) return {status_of(found.status), 0};
  if (found.entry.folder) return {name_status::not_found, 0};
  // Rounds up to 512-byte records: 0 bytes give 0, 1 gives 1 and 513 give 2.
  return {name_status::found, (found.entry.size + 511) / 512};
}

std::vector<std::string> image_drives::entries_named(char letter, std::string_view path) {
  const fat_lookup found = volume(letter).find(path);
  if (found.status != fat_status::done) return {};
  return {found.entry.name};
}

std::optional<disk_free_figures> image_drives::disk_free(char letter) {
  const fat_volume& disk = volume(letter);
  const fat_layout& layout = disk.layout();
  return disk_free_figures{clamped_to_word(layout.sectors_per_cluster),
                           clamped_to_word(disk.free_clusters()),
                           clamped_to_word(layout.bytes_per_sector)};
}

std::optional<image_folder> image_drives::parent_folder(char letter, std::string_view path) const {
  const auto found = drives_.find(letter);
  if (found == drives_.end()) return std::nullopt;
  const std::size_t last = path.find_last_of("\\/");
  // "SUB\M.COM" leaves "SUB"; a name without a separator leaves an empty folder name.
  const std::string_view folder = last == std::string_view::npos ? "" : path.substr(0, last);
  const std::optional<std::uint32_t> cluster = found->second.volume->folder_cluster(folder);
  if (!cluster) return std::nullopt;
  // Two letters mapped to the same image file give equal values for the same folder.
  return image_folder{found->second.identity.device, found->second.identity.inode, *cluster};
}

}  // namespace install
