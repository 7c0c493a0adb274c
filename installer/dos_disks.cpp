/*
 * Ties each handle the disks open or create to a dos_file, which passes its calls back to them.
 * Closed or moved-from, it holds no handle, and reads, writes, seeks and closes fail.
 */
#include "installer/dos_disks.h"

namespace install {

dos_file& dos_file::operator=(dos_file&& other) noexcept {
  if (this != &other) {
    // Overwriting the old handle unclosed would leave that file open.
    close();
    disks_ = other.disks_;
    handle_ = std::exchange(other.handle_, std::nullopt);
  }
  return *this;
}

std::optional<std::size_t> dos_file::read(std::span<char> buffer) {
  if (!handle_) return std::nullopt;
  return disks_->read_file(*handle_, buffer);
}

std::optional<std::size_t> dos_file::write(std::span<const char> bytes) {
  if (!handle_) return std::nullopt;
  return disks_->write_file(*handle_, bytes);
}

bool dos_file::seek(std::uint32_t offset) { return handle_ && disks_->seek_file(*handle_, offset); }

bool dos_file::close() {
  if (!handle_) return false;
  // Emptied before the call, so the destructor does not try a failed close again.
  return disks_->close_file(*std::exchange(handle_, std::nullopt));
}

std::optional<dos_file> dos_disks::open_file(std::string_view name) {
  const auto handle = open_handle(name);
  if (!handle) return std::nullopt;
  return dos_file(*this, *handle);
}

std::optional<dos_file> dos_disks::create_file(std::string_view name) {
  const auto handle = create_handle(name);
  if (!handle) return std::nullopt;
  return dos_file(*this, *handle);
}

}  // namespace install
