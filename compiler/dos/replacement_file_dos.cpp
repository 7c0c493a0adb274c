#include "compiler/dos/replacement_file_dos.h"

#include <cstring>

#include "compiler/dos/command_line_dos.h"
#include "compiler/dos/streams_dos.h"

namespace kvr {

namespace {

constexpr std::uint16_t read_only_attribute = 0x01;
constexpr std::uint16_t folder_attribute = 0x10;
constexpr std::string_view temporary_prefix = "~KV";
constexpr int temporary_digits = 5;
constexpr int name_attempts = 100;

}  // namespace

dos::result dos_replacement_file::create(std::string_view target) {
  discard();
  const std::size_t folder = dos_file_name_start(target);
  if (target.size() >= name_room ||
      folder + temporary_prefix.size() + temporary_digits >= name_room) {
    return {0, dos::error::path_not_found};
  }
  // DOS would refuse to delete either when the program is put in place.
  const dos::result attributes = dos::file_attributes(target);
  if (attributes && (attributes.value & (read_only_attribute | folder_attribute)) != 0) {
    return {0, dos::error::access_denied};
  }
  std::memcpy(target_, target.data(), target.size());
  target_length_ = target.size();
  std::memcpy(temporary_, target.data(), folder);
  std::memcpy(temporary_ + folder, temporary_prefix.data(), temporary_prefix.size());
  temporary_length_ = folder + temporary_prefix.size() + temporary_digits;
  dos::result created;
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    int number = attempt;
    for (std::size_t i = temporary_length_; i > temporary_length_ - temporary_digits; --i) {
      temporary_[i - 1] = static_cast<char>('0' + number % 10);
      number /= 10;
    }
    created = dos::create_new_file(temporary_name());
    if (created) {
      file_ = created.value;
      open_ = true;
      exists_ = true;
      return created;
    }
    if (created.error != dos::error::file_exists) break;
  }
  return created;
}

void dos_replacement_file::write(std::span<const std::uint8_t> piece) {
  if (!open_ || write_error_ != 0 || disk_full_) return;
  const auto count = static_cast<std::uint16_t>(piece.size());
  const dos::result written = dos::write_file(file_, piece.data(), count);
  if (!written) {
    write_error_ = written.error;
  } else if (written.value != count) {
    disk_full_ = true;
  }
}

std::string_view dos_replacement_file::commit() {
  if (!exists_) return dos_error_text(dos::error::file_not_found);
  const dos::result closed = dos::close_file(file_);
  open_ = false;
  std::string_view failure;
  if (disk_full_) {
    failure = "No space left on device";
  } else if (write_error_ != 0) {
    failure = dos_error_text(write_error_);
  } else if (!closed) {
    failure = dos_error_text(closed.error);
  }
  if (failure.empty()) {
    const std::string_view target(target_, target_length_);
    // DOS's rename never replaces a file, so the earlier program is deleted
    // first. Should the PC stop between the two, the target's name holds
    // nothing and the complete new program lies under the temporary name.
    const dos::result deleted = dos::delete_file(target);
    if (deleted || deleted.error == dos::error::file_not_found) {
      // From here on the temporary file may hold the only program left, so
      // no cleanup (Ctrl-Break's included) removes it; only a failed rename
      // with no earlier program to lose does.
      exists_ = false;
      const dos::result renamed = dos::rename_file(temporary_name(), target);
      if (renamed) return {};
      if (deleted) {
        kept_ = true;
      } else {
        dos::delete_file(temporary_name());
      }
      return dos_error_text(renamed.error);
    }
    failure = dos_error_text(deleted.error);
  }
  discard();
  return failure;
}

void dos_replacement_file::discard() {
  if (open_) dos::close_file(file_);
  open_ = false;
  if (exists_) dos::delete_file(temporary_name());
  exists_ = false;
}

}  // namespace kvr
