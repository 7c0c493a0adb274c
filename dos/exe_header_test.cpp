#include "dos/exe_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace dos {
namespace {

std::uint16_t word_at(const std::vector<std::uint8_t>& file, std::size_t at) {
  return static_cast<std::uint16_t>(file.at(at) | file.at(at + 1) << 8);
}

struct sizes {
  std::size_t code;
  std::size_t data;
  std::uint16_t last_page_bytes;
  std::uint16_t pages;
  std::uint16_t stack_segment;
  std::uint16_t extra_paragraphs;
};

class exe_sizes : public ::testing::TestWithParam<sizes> {};

// The data segment is always 64 KB here: 4096 paragraphs, of which the file holds the data.
TEST_P(exe_sizes, header_counts_pages_paragraphs_and_the_extra_memory) {
  const sizes& expected = GetParam();
  const std::vector<std::uint8_t> code(expected.code, 0x90);
  const std::vector<std::uint8_t> data(expected.data, 0x55);
  const std::vector<std::uint8_t> file = make_exe({code, data, 0x10000, 0x0000, 0xFFF0});

  EXPECT_EQ(file.size(), 32 + expected.stack_segment * 16u + expected.data);
  EXPECT_EQ(file[0], 'M');
  EXPECT_EQ(file[1], 'Z');
  EXPECT_EQ(word_at(file, 0x02), expected.last_page_bytes);
  EXPECT_EQ(word_at(file, 0x04), expected.pages);
  EXPECT_EQ(word_at(file, 0x06), 0) << "relocations";
  EXPECT_EQ(word_at(file, 0x08), 2) << "header paragraphs";
  EXPECT_EQ(word_at(file, 0x0A), expected.extra_paragraphs);
  EXPECT_EQ(word_at(file, 0x0C), expected.extra_paragraphs);
  EXPECT_EQ(word_at(file, 0x0E), expected.stack_segment);
  EXPECT_EQ(word_at(file, 0x10), 0xFFF0);
  EXPECT_EQ(word_at(file, 0x16), 0) << "code segment";
  EXPECT_EQ(file.at(32), 0x90) << "the code follows the header";
  if (expected.data > 0) {
    EXPECT_EQ(file.at(32 + expected.stack_segment * 16u), 0x55) << "the data starts the segment";
  }
}

INSTANTIATE_TEST_SUITE_P(layouts, exe_sizes,
                         ::testing::Values(
                             //    code   data  last  pages  SS    extra
                             sizes{16, 0, 48, 1, 1, 4096},  // a file shorter than a page
                             sizes{480, 0, 0, 1, 30,
                                   4096},  // exactly one page: the last one is full
                             sizes{481, 0, 16, 2, 31, 4096},    // code padded to its paragraph
                             sizes{1000, 24, 40, 3, 63, 4094},  // data of part of a paragraph
                             sizes{65536, 4096, 32, 137, 4096, 3840}  // code filling its segment
                             ));

TEST(exe_header, entry_and_stack_come_from_the_layout) {
  const std::vector<std::uint8_t> code(100, 0);
  const std::vector<std::uint8_t> file = make_exe({code, {}, 0x8000, 0x0042, 0x7FF0});
  EXPECT_EQ(word_at(file, 0x14), 0x0042);
  EXPECT_EQ(word_at(file, 0x10), 0x7FF0);
  EXPECT_EQ(word_at(file, 0x0A), 0x800);
}

}  // namespace
}  // namespace dos
