#pragma once

#include <span>

namespace kvr {

// Where the compiler reads a source from: its bytes in blocks of any size, in
// order. The host hands over large blocks of a file; DOS reads 512 bytes at a
// time. The compiler asks for the next block only when it has used the last.
class source_bytes {
 public:
  // The next bytes of the source, valid until the next call; empty at its end,
  // and after a read error.
  virtual std::span<const char> next_block() = 0;
  // A read failed: the source ended there, before the file did.
  virtual bool read_failed() const { return false; }

 protected:
  ~source_bytes() = default;
};

// A source that is already in memory: the whole of it is one block.
class memory_source final : public source_bytes {
 public:
  explicit memory_source(std::span<const char> bytes) : bytes_(bytes) {}
  std::span<const char> next_block() override {
    const std::span<const char> block = bytes_;
    bytes_ = {};
    return block;
  }

 private:
  std::span<const char> bytes_;
};

}  // namespace kvr
