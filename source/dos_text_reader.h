#pragma once

#include <string_view>

#include "source/source_bytes.h"

namespace kvr {

// The byte that ends a DOS text file wherever it stands.
inline constexpr char dos_end_of_file_byte = 0x1A;

// One piece of a line: its bytes without the line end, and whether a line
// feed ended it. A line longer than the piece limit is read as several.
struct text_piece {
  std::string_view text;  // valid until the next piece is read
  bool ends_line = false;
};

// Reads source bytes the way DOS reads a text file: CR LF becomes LF and a
// 1Ah byte ends the file, whatever the host's own conventions are.
class dos_text_reader {
 public:
  // The longest piece there can be.
  static constexpr std::size_t max_piece = 255;

  explicit dos_text_reader(source_bytes& source) : source_(source) {}

  // The next piece: bytes up to and including the next LF (CR LF counting as
  // one LF), at most `limit` (at most max_piece) of them. False when nothing
  // was left to read.
  bool read_piece(text_piece& piece, std::size_t limit);

 private:
  bool next_block();
  int next_byte();
  bool read_joined(text_piece& piece, std::size_t limit);

  source_bytes& source_;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  bool source_ended_ = false;
  // A piece that spans two blocks is put together here.
  char joined_[max_piece];
};

}  // namespace kvr
