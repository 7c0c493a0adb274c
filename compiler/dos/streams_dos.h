#pragma once

// What the compiler core reads and writes through, on DOS: the source file in
// 512-byte reads and standard output.

#include <span>
#include <string_view>

#include "dos/dos_services.h"
#include "source/source_bytes.h"
#include "source/text_sink.h"

namespace kvr {

// Standard output as a DOS text stream: every LF goes out as CR LF. Text is
// gathered and handed to DOS a buffer at a time.
class dos_standard_output final : public text_sink {
 public:
  dos_standard_output() = default;
  dos_standard_output(const dos_standard_output&) = delete;
  dos_standard_output& operator=(const dos_standard_output&) = delete;
  ~dos_standard_output() { flush(); }

  void write(std::string_view text) override;
  // Hands the gathered text to DOS. False when DOS has not taken all the
  // text given so far (a full disk behind a redirection).
  bool flush();

 private:
  void put(char c) {
    if (used_ == sizeof buffer_) flush();
    buffer_[used_++] = c;
  }

  char buffer_[512];
  std::size_t used_ = 0;
  bool failed_ = false;
};

// Standard error, handed to DOS at once, every LF as CR LF; the text gathered
// for standard output goes first, so that the lines keep their order.
class dos_standard_error final : public text_sink {
 public:
  explicit dos_standard_error(dos_standard_output& before) : before_(before) {}
  void write(std::string_view text) override;

 private:
  dos_standard_output& before_;
};

// An open source file, read 512 bytes at a time; closed with the object. A
// read error (a disk error fails the call) ends the source and is remembered.
class dos_source_file final : public source_bytes {
 public:
  explicit dos_source_file(dos::handle file) : file_(file) {}
  dos_source_file(const dos_source_file&) = delete;
  dos_source_file& operator=(const dos_source_file&) = delete;
  ~dos_source_file() { dos::close_file(file_); }

  std::span<const char> next_block() override;
  bool read_failed() const override { return failed_; }

 private:
  dos::handle file_;
  bool failed_ = false;
  char block_[512];
};

// What a DOS error code means, in the words the host's C library uses for the same failure.
std::string_view dos_error_text(std::uint16_t error);

}  // namespace kvr
