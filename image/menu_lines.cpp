/*
 * Builds one menu line in place: the border of its style goes over the whole span first, then the
 * text and its two blanks overwrite the middle.
 */
#include "image/menu_lines.h"

#include "image/image_format.h"

namespace kvr {

namespace {

constexpr image_format::frame_characters frame_of(frame_style style) {
  switch (style) {
    case frame_style::top:
      return image_format::top_frame;
    case frame_style::item:
      return image_format::item_frame;
    case frame_style::bottom:
      break;
  }
  return image_format::bottom_frame;
}

}  // namespace

void frame_line(std::span<char> line, std::optional<std::string_view> text, frame_style style) {
  const image_format::frame_characters frame = frame_of(style);
  const int width = static_cast<int>(line.size());
  for (char& c : line) c = static_cast<char>(frame.fill);
  line.front() = static_cast<char>(frame.left);
  // A line of one character keeps its left corner.
  if (width > 1) line.back() = static_cast<char>(frame.right);
  if (!text) return;
  const int n = static_cast<int>(text->size());
  // Each half is rounded down by itself: width 16 with one character starts at 8 - 0 = 8, width 15
  // with two at 7 - 1 = 6.
  const int start = width / 2 - n / 2;
  // The parser guarantees width >= n + 4, so the text never reaches a corner.
  if (start >= 1 && start + n < width) {
    line[static_cast<std::size_t>(start - 1)] = ' ';
    for (int i = 0; i < n; ++i) line[static_cast<std::size_t>(start + i)] = (*text)[i];
    line[static_cast<std::size_t>(start + n)] = ' ';
  }
}

}  // namespace kvr
