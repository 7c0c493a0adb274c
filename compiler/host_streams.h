#pragma once

// The compiler core's narrow interfaces over the host's streams, files and memory.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal_output.h"
#include "image/writer.h"
#include "source/source_bytes.h"
#include "source/text_sink.h"

namespace kvr {

class ostream_sink final : public text_sink {
 public:
  explicit ostream_sink(std::ostream& out) : out_(out) {}
  void write(std::string_view text) override {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  // Past the escaping that a terminal's stream gives text from files.
  void write_controls(std::string_view controls) override { write_own_controls(out_, controls); }

 private:
  std::ostream& out_;
};

// Text that nobody reads.
class discarding_sink final : public text_sink {
 public:
  void write(std::string_view) override {}
};

class string_sink final : public text_sink {
 public:
  void write(std::string_view text) override { text_.append(text); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Keeps the menu program in memory.
class program_bytes final : public program_output {
 public:
  void write(std::span<const std::uint8_t> piece) override {
    bytes_.insert(bytes_.end(), piece.begin(), piece.end());
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A source file read in large blocks through one buffer. A read error ends
// the source and is remembered.
class file_source final : public source_bytes {
 public:
  // Nothing when the file cannot be opened for reading, errno saying why,
  // or when it is no file that reading comes to the end of: then
  // `not_a_file` says what it is ("a folder", "a character device"). A FIFO
  // is read as it comes.
  static std::optional<file_source> open(const std::filesystem::path& name,
                                         std::string_view& not_a_file);
  file_source(file_source&& other) noexcept;
  file_source& operator=(file_source&&) = delete;
  ~file_source();

  std::span<const char> next_block() override;
  bool read_failed() const override { return failed_; }

 private:
  explicit file_source(int descriptor);

  // What the host reads at once: large enough that a read is rare, small
  // enough to stay in the processor's cache. Aligned to a cache line: the
  // system copies into a buffer that starts 16 bytes into a line (as the
  // heap's large blocks do) several times slower.
  struct alignas(64) block {
    char bytes[128 * 1024];
  };

  int descriptor_ = -1;
  bool failed_ = false;
  // Not zero-filled: a small file touches only the pages it is read into.
  std::unique_ptr<block> buffer_;
};

}  // namespace kvr
