/*
 * Walks an image from the end of its header onwards in a fixed order: cursors, buttons, menus,
 * keystrokes, comment, with the block counts taken from the shape. The position carries the walk:
 * each step starts there and leaves it at the next block. References are collected on the way and
 * checked last, once the start of every block is known. Problems are gathered rather than thrown,
 * so one run can report several.
 */
#include "tests/support/image_check.h"

#include "image/image_format.h"

namespace kvr {

namespace {

using namespace image_format;

struct reference {
  std::size_t at;
  block_kind kind;
};

// Good for one run(): position, blocks and problems are not reset.
class image_walk {
 public:
  image_walk(std::span<const std::uint8_t> image, const image_shape& shape)
      : image_(image), shape_(shape) {}

  std::vector<std::string> run();

 private:
  // Past the end a byte counts as 0 and the walk goes on, so a damaged count or length gives a
  // report instead of an access outside the span.
  std::uint8_t byte(std::size_t offset) {
    if (offset >= image_.size()) {
      problem("read past the end at " + std::to_string(offset));
      return 0;
    }
    return image_[offset];
  }
  std::uint16_t word(std::size_t offset) { return byte(offset) | byte(offset + 1) << 8; }
  void problem(std::string text) { problems_.push_back(std::move(text)); }
  void expect_reference(std::size_t at, block_kind kind) { references_.push_back({at, kind}); }
  // Records the exact start, so a reference into the middle of a block does not pass.
  void start(block_kind kind) { blocks_[position_] = kind; }

  void walk_header();
  void walk_action_block();
  void walk_menu();
  void walk_keystrokes();
  void walk_comments();
  void check_references();

  std::span<const std::uint8_t> image_;
  image_shape shape_;
  std::size_t position_ = header_size;
  std::map<std::size_t, block_kind> blocks_;
  std::vector<reference> references_;
  std::vector<std::string> problems_;
};

void image_walk::walk_header() {
  expect_reference(comment_offset_offset, block_kind::comment);
  expect_reference(mouse_table_offset, block_kind::cursor);
  for (std::size_t entry = 1; entry < 8; ++entry) {
    expect_reference(mouse_table_offset + 2 * entry, block_kind::action);
  }
}

void image_walk::walk_action_block() {
  start(block_kind::action);
  const std::size_t count = byte(position_++);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t kind = byte(position_);
    // Indexed by the action kind. Kind 0 and kinds above 4 are reported and use slot 0, which
    // keeps the index inside the table.
    static constexpr block_kind target_of[] = {block_kind::action, block_kind::action,
                                               block_kind::cursor, block_kind::menu,
                                               block_kind::keystrokes};
    if (kind < 1 || kind > 4) problem("action kind " + std::to_string(kind));
    expect_reference(position_ + 1, target_of[kind <= 4 ? kind : 0]);
    // A kind byte and a two-byte reference make 3 bytes; kind 1 takes one more.
    position_ += kind == 1 ? 4 : 3;
  }
}

void image_walk::walk_menu() {
  start(block_kind::menu);
  const std::size_t block = position_;
  const std::size_t items = word(block);
  const std::size_t width = word(block + 8);
  if (word(block + 2) != 1) problem("menu word 2 is not 1 at " + std::to_string(block));
  if (word(block + 6) != items + 2) problem("menu line count at " + std::to_string(block));
  // The item table follows the menu's lines: 3 items of width 10 take (3 + 2) * 10 = 50 bytes
  // after the block header.
  const std::size_t table = block + menu_block_header_size + (items + 2) * width;
  if (word(block + 4) != table) problem("item table reference at " + std::to_string(block));
  position_ = table + 2 * items;
  for (std::size_t i = 0; i < items; ++i) {
    // The items' action blocks lie back to back, so each table entry must equal the place where
    // the walk now stands.
    if (word(table + 2 * i) != position_) problem("item " + std::to_string(i) + " reference");
    walk_action_block();
  }
}

void image_walk::walk_keystrokes() {
  start(block_kind::keystrokes);
  const std::size_t count = byte(position_);
  if (count > 15) problem("keystroke count " + std::to_string(count));
  // A count byte, then two bytes per keystroke: 3 keystrokes take 7 bytes.
  position_ += 1 + 2 * count;
}

void image_walk::walk_comments() {
  start(block_kind::comment);
  // The counted blocks must end exactly where the comment begins, so a gap or a wrong count in the
  // shape shows up here.
  if (word(comment_offset_offset) != position_) problem("comment_offset");
  if (image_.empty() || image_.back() != '$') problem("comment block does not end in $");
  position_ = image_.size();
}

void image_walk::check_references() {
  for (const reference& ref : references_) {
    const std::uint16_t target = word(ref.at);
    // A zero reference means no target and is accepted anywhere.
    if (target == 0) continue;
    const auto found = blocks_.find(target);
    if (found == blocks_.end() || found->second != ref.kind) {
      problem("reference at " + std::to_string(ref.at) + " to " + std::to_string(target) +
              " is not a block of its kind");
    }
  }
}

std::vector<std::string> image_walk::run() {
  walk_header();
  for (std::size_t i = 0; i < shape_.cursors; ++i) {
    start(block_kind::cursor);
    for (std::size_t d = 0; d < 4; ++d) expect_reference(position_ + 2 * d, block_kind::keystrokes);
    for (std::size_t v = 4; v < 8; ++v) {
      if (word(position_ + 2 * v) == 0) problem("cursor value 0");
    }
    position_ += cursor_block_size;
  }
  for (std::size_t i = 0; i < shape_.buttons; ++i) walk_action_block();
  for (std::size_t i = 0; i < shape_.menus; ++i) walk_menu();
  for (std::size_t i = 0; i < shape_.keystroke_sequences; ++i) walk_keystrokes();
  walk_comments();
  check_references();
  const std::size_t length = image_.size();
  const std::size_t cells = word(max_menu_cells_offset);
  // total_size also counts two bytes per menu cell that the image itself does not hold: 400 bytes
  // with 40 cells give 480.
  if (word(total_size_offset) != length + 2 * cells) problem("total_size");
  if (word(image_end_offset) != (shape_.has_mouse ? length : 0)) problem("image_end");
  return problems_;
}

}  // namespace

// Low byte first, so 34 12 reads as 0x1234. There is no bounds check: offset + 1 must lie inside
// the image.
std::uint16_t word_at(std::span<const std::uint8_t> image, std::size_t offset) {
  return static_cast<std::uint16_t>(image[offset] | image[offset + 1] << 8);
}

std::vector<std::string> check_image(std::span<const std::uint8_t> image,
                                     const image_shape& shape) {
  return image_walk(image, shape).run();
}

}  // namespace kvr
