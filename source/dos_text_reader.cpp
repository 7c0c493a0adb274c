#include "source/dos_text_reader.h"

namespace kvr {

namespace {
constexpr int end_of_file = -1;
constexpr int dos_end_of_file_byte = 0x1A;
}  // namespace

int dos_text_reader::next_byte() {
  if (ended_) return end_of_file;
  int byte = in_.get();
  if (byte == std::char_traits<char>::eof() || byte == dos_end_of_file_byte) {
    ended_ = true;
    return end_of_file;
  }
  if (byte == '\r' && in_.peek() == '\n') byte = in_.get();
  return byte;
}

bool dos_text_reader::read_line(std::string& line, std::size_t limit) {
  std::size_t taken = 0;
  while (taken < limit) {
    const int byte = next_byte();
    if (byte == end_of_file) break;
    line.push_back(static_cast<char>(byte));
    ++taken;
    if (byte == '\n') break;
  }
  return taken > 0;
}

}  // namespace kvr
