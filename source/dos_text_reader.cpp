#include "source/dos_text_reader.h"

#include <cstring>

namespace kvr {

namespace {
constexpr int end_of_file = -1;
}  // namespace

// The 1Ah byte is looked for once per block; the block ends there, and so does the source.
bool dos_text_reader::next_block() {
  if (source_ended_) return false;
  const std::span<const char> block = source_.next_block();
  if (block.empty()) {
    source_ended_ = true;
    return false;
  }
  next_ = block.data();
  end_ = next_ + block.size();
  if (const void* found = std::memchr(next_, dos_end_of_file_byte, block.size())) {
    end_ = static_cast<const char*>(found);
    source_ended_ = true;
  }
  return true;
}

int dos_text_reader::next_byte() {
  if (next_ == end_ && !next_block()) return end_of_file;
  if (next_ == end_) return end_of_file;
  int byte = static_cast<unsigned char>(*next_++);
  if (byte == '\r') {
    if (next_ == end_) next_block();
    if (next_ != end_ && *next_ == '\n') byte = static_cast<unsigned char>(*next_++);
  }
  return byte;
}

// Near the end of a block: byte by byte, across into the next block.
bool dos_text_reader::read_joined(text_piece& piece, std::size_t limit) {
  std::size_t taken = 0;
  bool ended = false;
  while (taken < limit) {
    const int byte = next_byte();
    if (byte == end_of_file) break;
    if (byte == '\n') {
      ended = true;
      break;
    }
    joined_[taken++] = static_cast<char>(byte);
  }
  piece = {std::string_view(joined_, taken), ended};
  return taken > 0 || ended;
}

bool dos_text_reader::read_piece(text_piece& piece, std::size_t limit) {
  if (limit > max_piece) limit = max_piece;
  if (next_ == end_) next_block();
  const std::size_t available = static_cast<std::size_t>(end_ - next_);
  if (available == 0) return false;  // next_block finds more whenever there is more
  // The piece, and the LF that may follow a piece of `limit` bytes.
  const std::size_t searched = available < limit + 1 ? available : limit + 1;
  if (const void* found = std::memchr(next_, '\n', searched)) {
    const auto* line_feed = static_cast<const char*>(found);
    const std::size_t at = static_cast<std::size_t>(line_feed - next_);
    const bool after_return = at > 0 && line_feed[-1] == '\r';
    // The piece with its LF counts at + 1 bytes, or `at` when a CR is dropped.
    if (after_return || at < limit) {
      piece = {std::string_view(next_, after_return ? at - 1 : at), true};
      next_ = line_feed + 1;
      return true;
    }
  } else if (available <= limit && !source_ended_) {
    // The line goes on in the next block.
    return read_joined(piece, limit);
  }
  const std::size_t taken = available < limit ? available : limit;
  piece = {std::string_view(next_, taken), false};
  next_ += taken;
  return true;
}

}  // namespace kvr
