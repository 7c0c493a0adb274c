#include "installer/posix/image_drive_posix.h"

#include <algorithm>
#include <cstring>

namespace install {

namespace {

// DOS reports free space in 16-bit cluster counts.
std::uint16_t clamped_to_word(std::uint64_t value) {
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(value, 0xFFFF));
}

}  // namespace

void image_drives::add(char letter, fat_image& disk, std::filesystem::path identity) {
  drives_.insert_or_assign(letter, drive{&disk, std::move(identity)});
}

std::optional<std::string> image_drives::root_name(std::string_view path, name_status& status) {
  while (!path.empty() && (path.front() == '\\' || path.front() == '/')) path.remove_prefix(1);
  if (path.find_first_of("\\/") != std::string_view::npos) {
    status = name_status::not_found;
    return std::nullopt;
  }
  std::optional<std::string> name = root_file_name(path);
  status = name ? name_status::found : name_status::bad_name;
  return name;
}

std::optional<dos_entry> image_drives::entry(char letter, std::string_view path,
                                             name_status& status) {
  const std::optional<std::string> name = root_name(path, status);
  if (!name) return std::nullopt;
  std::optional<dos_entry> found = drives_.at(letter).disk->find(*name);
  if (!found) status = name_status::not_found;
  return found;
}

file_handle image_drives::next_handle() {
  while (files_.count(++last_handle_) != 0) {
  }
  return last_handle_;
}

std::optional<file_handle> image_drives::open_file(char letter, std::string_view path) {
  name_status status{};
  const std::optional<dos_entry> found = entry(letter, path, status);
  if (!found || found->folder) return std::nullopt;
  std::optional<std::string> bytes = drives_.at(letter).disk->read(found->name);
  if (!bytes) return std::nullopt;
  const file_handle handle = next_handle();
  files_.emplace(handle, open_file_state{letter, found->name, std::move(*bytes)});
  return handle;
}

std::optional<file_handle> image_drives::create_file(char letter, std::string_view path) {
  name_status status{};
  const std::optional<std::string> name = root_name(path, status);
  fat_image& disk = *drives_.at(letter).disk;
  if (!name || disk.find(*name) || !disk.problem().empty()) return std::nullopt;
  const std::optional<std::uint64_t> room = disk.room_for(*name);
  // The entry is there from now on, as DOS makes it, so that nobody else creates that name.
  if (!room || !disk.write(*name, {})) return std::nullopt;
  const file_handle handle = next_handle();
  files_.emplace(handle, open_file_state{letter, *name, {}, 0, true, *room});
  return handle;
}

std::optional<std::size_t> image_drives::read_file(file_handle file, std::span<char> buffer) {
  open_file_state& state = files_.at(file);
  const std::size_t count =
      std::min(buffer.size(), state.bytes.size() - std::min(state.position, state.bytes.size()));
  if (count > 0) std::memcpy(buffer.data(), state.bytes.data() + state.position, count);
  state.position += count;
  return count;
}

std::optional<std::size_t> image_drives::write_file(file_handle file, std::span<const char> bytes) {
  open_file_state& state = files_.at(file);
  if (!state.written) return std::nullopt;
  // What does not fit the image's free clusters is not stored, as on a full DOS disk.
  const std::uint64_t end = std::min<std::uint64_t>(state.position + bytes.size(), state.room);
  const std::size_t stored =
      end > state.position ? static_cast<std::size_t>(end - state.position) : 0;
  if (state.bytes.size() < state.position + stored) state.bytes.resize(state.position + stored);
  std::copy_n(bytes.data(), stored,
              state.bytes.begin() + static_cast<std::ptrdiff_t>(state.position));
  state.position += stored;
  return stored;
}

bool image_drives::seek_file(file_handle file, std::uint32_t offset) {
  files_.at(file).position = offset;
  return true;
}

bool image_drives::close_file(file_handle file) {
  const auto found = files_.find(file);
  if (found == files_.end()) return false;
  const open_file_state state = std::move(found->second);
  files_.erase(found);
  return !state.written || drives_.at(state.letter).disk->write(state.name, state.bytes);
}

bool image_drives::rename_file(char letter, std::string_view path, std::string_view new_name) {
  name_status status{};
  const std::optional<dos_entry> found = entry(letter, path, status);
  name_status new_status{};
  const std::optional<std::string> target = root_name(new_name, new_status);
  if (!found || found->folder || !target || new_name.find_first_of("\\/:") != std::string::npos) {
    return false;
  }
  return drives_.at(letter).disk->rename(found->name, *target);
}

bool image_drives::delete_file(char letter, std::string_view path) {
  name_status status{};
  const std::optional<std::string> name = root_name(path, status);
  return name && drives_.at(letter).disk->remove(*name);
}

record_count image_drives::count_records(char letter, std::string_view path) {
  name_status status{};
  const std::optional<dos_entry> found = entry(letter, path, status);
  if (!found) return {status, 0};
  if (found->folder) return {name_status::not_found, 0};
  return {name_status::found, (found->size + 511) / 512};
}

std::vector<std::string> image_drives::entries_named(char letter, std::string_view path) {
  name_status status{};
  const std::optional<dos_entry> found = entry(letter, path, status);
  if (!found) return {};
  return {found->name};
}

std::optional<disk_free_figures> image_drives::disk_free(char letter) {
  const std::optional<image_free_space> free = drives_.at(letter).disk->free_space();
  if (!free) return std::nullopt;
  return disk_free_figures{clamped_to_word(free->sectors_per_cluster),
                           clamped_to_word(free->free_clusters),
                           clamped_to_word(free->bytes_per_sector)};
}

}  // namespace install
