#include "source/dos_text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvr {
namespace {

// A source handed over in the given blocks, as a file is read.
class block_source final : public source_bytes {
 public:
  explicit block_source(std::vector<std::string> blocks) : blocks_(std::move(blocks)) {}
  std::span<const char> next_block() override {
    if (next_ == blocks_.size()) return {};
    const std::string& block = blocks_[next_++];
    return {block.data(), block.size()};
  }

 private:
  std::vector<std::string> blocks_;
  std::size_t next_ = 0;
};

// Every piece the reader gives, a line's last marked with "|".
std::vector<std::string> pieces_of(std::vector<std::string> blocks, std::size_t limit = 80) {
  block_source source(std::move(blocks));
  dos_text_reader reader(source);
  std::vector<std::string> pieces;
  for (text_piece piece; reader.read_piece(piece, limit);) {
    pieces.push_back(std::string(piece.text) + (piece.ends_line ? "|" : ""));
  }
  return pieces;
}

// The pieces of `text` read in two blocks split at every place, and in
// blocks of one byte, against those of the text in one block.
void expect_the_same_at_every_split(const std::string& text, std::size_t limit) {
  const std::vector<std::string> whole = pieces_of({text}, limit);
  for (std::size_t split = 1; split < text.size(); ++split) {
    EXPECT_EQ(pieces_of({text.substr(0, split), text.substr(split)}, limit), whole)
        << "split at " << split << ", limit " << limit;
  }
  std::vector<std::string> bytes;
  for (const char c : text) bytes.emplace_back(1, c);
  EXPECT_EQ(pieces_of(bytes, limit), whole) << "bytes, limit " << limit;
}

// Wherever the file's blocks happen to end (between a CR and its LF too), it
// reads as DOS reads text: CR LF is one line end, a CR alone is a byte of
// the line, and 1Ah ends the file.
TEST(dos_text_reader, reads_the_same_lines_wherever_the_blocks_end) {
  const std::string text =
      "ab\r\ncd\r\n\re\nf\r\n\r\ng\x1a"
      "after the end\r\n";
  EXPECT_EQ(pieces_of({text}), (std::vector<std::string>{"ab|", "cd|", "\re|", "f|", "|", "g"}));
  expect_the_same_at_every_split(text, 80);
}

// A line longer than the limit comes in pieces, wherever the blocks end.
TEST(dos_text_reader, cuts_long_lines_at_the_limit) {
  EXPECT_EQ(pieces_of({"abcdefg\r\nh"}, 3), (std::vector<std::string>{"abc", "def", "g|", "h"}));
  expect_the_same_at_every_split("abcdefg\r\nabc\r\nab\r\nabc\nh\r", 3);
}

}  // namespace
}  // namespace kvr
