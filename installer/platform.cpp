/*
 * Ties a DOS file handle to a dos_file object, which passes each operation on to the platform that
 * opened it and fails without calling the platform once it holds no handle.
 */
#include "installer/platform.h"

namespace install {

dos_file& dos_file::operator=(dos_file&& other) noexcept {
  if (this != &other) {
    // The handle held so far is closed first, as overwriting it would leave it open with no owner.
    close();
    system_ = other.system_;
    handle_ = std::exchange(other.handle_, std::nullopt);
  }
  return *this;
}

std::optional<std::size_t> dos_file::read(std::span<char> buffer) {
  if (!handle_) return std::nullopt;
  return system_->read_file(*handle_, buffer);
}

std::optional<std::size_t> dos_file::write(std::span<const char> bytes) {
  if (!handle_) return std::nullopt;
  return system_->write_file(*handle_, bytes);
}

bool dos_file::seek(std::uint32_t offset) {
  return handle_ && system_->seek_file(*handle_, offset);
}

bool dos_file::close() {
  if (!handle_) return false;
  // The handle is given up before the result is known, so a failed close is not tried again.
  return system_->close_file(*std::exchange(handle_, std::nullopt));
}

std::optional<dos_file> platform::open_file(std::string_view name) {
  const auto handle = open_handle(name);
  if (!handle) return std::nullopt;
  return dos_file(*this, *handle);
}

std::optional<dos_file> platform::create_file(std::string_view name) {
  const auto handle = create_handle(name);
  if (!handle) return std::nullopt;
  return dos_file(*this, *handle);
}

}  // namespace install
