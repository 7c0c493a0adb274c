#pragma once

#include <istream>
#include <string>

namespace kvr {

// Reads a byte stream the way DOS reads a text file: CR LF becomes LF and a
// 1Ah byte ends the file, whatever the host's own conventions are.
class dos_text_reader {
 public:
  explicit dos_text_reader(std::istream& in) : in_(in) {}

  // Appends the next line to `line`: bytes up to and including the next LF,
  // at most `limit` bytes. Returns false when nothing was left to read.
  bool read_line(std::string& line, std::size_t limit);

 private:
  int next_byte();

  std::istream& in_;
  bool ended_ = false;
};

}  // namespace kvr
