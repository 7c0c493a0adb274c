/*
 * Turns the compiler's LF texts into CR LF on their way to DOS and brings the source in block by
 * block. Standard output collects in one buffer, which goes out when full, on flush and on
 * destruction. The error stream flushes that same buffer before it writes.
 */
#include "compiler/dos/streams_dos.h"

namespace kvr {

void dos_standard_output::write(std::string_view text) {
  for (const char c : text) {
    if (c == '\n') put('\r');
    put(c);
  }
}

bool dos_standard_output::flush() {
  if (used_ != 0) {
    // DOS can take fewer bytes than asked without an error, so the count is compared too. failed_
    // is never cleared: one loss makes every later flush return false.
    const dos::result written =
        dos::write_file(dos::standard_output, buffer_, static_cast<std::uint16_t>(used_));
    if (!written || written.value != used_) failed_ = true;
    used_ = 0;
  }
  return !failed_;
}

void dos_standard_error::write(std::string_view text) {
  constexpr dos::handle standard_error = 2;
  before_.flush();
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    dos::write_text(standard_error, text.substr(0, end));
    dos::write_text(standard_error, "\r\n");
    text.remove_prefix(end + 1);
  }
  dos::write_text(standard_error, text);
}

std::span<const char> dos_source_file::next_block() {
  const dos::result read = dos::read_file(file_, block_, sizeof block_);
  if (!read) {
    failed_ = true;
    return {};
  }
  return {block_, read.value};
}

std::string_view dos_error_text(std::uint16_t error) {
  switch (error) {
    case dos::error::file_not_found:
    case dos::error::path_not_found:
      return "No such file or directory";
    case 4:
      return "Too many open files";
    case dos::error::access_denied:
      return "Permission denied";
    case 0x13:
      return "Read-only file system";
    case 0x15:
      return "No medium found";
    default:
      return "Input/output error";
  }
}

}  // namespace kvr
