/*
 * Builds a menu image by hand: sizes it from the given words, lays down filler, then writes the
 * header words and the comment over it. Header bytes that no word covers stay zero.
 */
#include "tests/support/loader_test_support.h"

#include <algorithm>
#include <stdexcept>

#include "image/image_format.h"
#include "language/definitions.h"

namespace kvr {

namespace {

void put_word(std::vector<std::uint8_t>& image, std::size_t offset, std::uint16_t value) {
  image[offset] = static_cast<std::uint8_t>(value);
  image[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::string comment_block(const std::vector<std::string>& lines) {
  std::string block;
  for (const std::string& line : lines) block += line + "\r\n";
  return block + "$";
}

}  // namespace

std::vector<std::uint8_t> make_test_image(const test_image_words& words) {
  const std::string comment = comment_block(words.comment_lines);
  // Signed, so that too many cells give a negative length, which the check below rejects, instead
  // of a huge one.
  const long length = long{words.total_size} - 2L * words.max_menu_cells;
  if (length < static_cast<long>(image_format::header_size + comment.size())) {
    throw std::invalid_argument("make_test_image: header and comment do not fit");
  }
  std::vector<std::uint8_t> image(static_cast<std::size_t>(length));
  for (std::size_t i = image_format::header_size; i < image.size(); ++i) {
    // Since 7 is odd, the values repeat only after 256 bytes, so shifted or missing data shows in
    // a comparison.
    image[i] = static_cast<std::uint8_t>(i * 7 + 1);
  }
  // By default the comment is CR LF $, so in 480 bytes it starts at 477.
  const std::size_t comment_offset = image.size() - comment.size();
  put_word(image, 0, default_options[image_marker]);
  put_word(image, 2, words.version);
  put_word(image, image_format::max_menu_cells_offset, words.max_menu_cells);
  put_word(image, image_format::total_size_offset, words.total_size);
  put_word(image, image_format::comment_offset_offset, static_cast<std::uint16_t>(comment_offset));
  put_word(image, image_format::image_end_offset, static_cast<std::uint16_t>(image.size()));
  std::copy(comment.begin(), comment.end(), image.begin() + static_cast<long>(comment_offset));
  return image;
}

}  // namespace kvr
