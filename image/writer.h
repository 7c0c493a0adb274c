#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "image/menu_lines.h"
#include "language/definitions.h"

namespace kvr {

// Where a menu program goes, a piece at a time: a host keeps the pieces in
// memory, DOS writes each to the file at once.
class program_output {
 public:
  virtual void write(std::span<const std::uint8_t> piece) = 0;

 protected:
  ~program_output() = default;
};

// Where a menu box's upper-left corner lands: low 8 bits of each,
// image_format::unplaced for a menu with no fixed place.
struct box_corner {
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  bool operator==(const box_corner&) const = default;
};

// The corner of a box of `item_count` items and `width` whose anchor point
// (`position` an anchor code, 0 for none) is at (column, row).
box_corner anchor_corner(std::int16_t position, std::int16_t column, std::int16_t row,
                         int item_count, int width);

// Where `menu`'s box goes once the whole source is read: its own position,
// or the global anchor of `options`.
box_corner menu_corner(const menu_definition& menu, const option_block& options);

// Turns the definition state into a menu program: the loader, then the image.
// The same walk runs twice: sizing assigns every block its offset, writing
// emits the bytes with every forward reference known. It needs no memory of
// its own beyond a small buffer, however large the image.
class image_writer {
 public:
  explicit image_writer(definition_state& defs) : defs_(defs) {}

  // Assigns every record its image_offset.
  void size_image();
  // The loader and the image, with every reference known (sizes the image
  // first if that has not been done).
  void write_program(program_output& output);

  // Bytes of image laid out by the last pass (the loader not counted).
  std::uint32_t image_length() const { return image_length_; }
  // The image and its save area: what the resident driver must hold.
  std::uint32_t generated_size() const { return generated_size_; }

 private:
  // The sizing pass only counts.
  void emit_word(std::uint16_t value) {
    if (!output_) {
      image_length_ += 2;
      return;
    }
    put_byte(static_cast<std::uint8_t>(value & 0xFF));
    put_byte(static_cast<std::uint8_t>(value >> 8));
  }
  void emit_byte(std::uint8_t value) {
    if (!output_) {
      ++image_length_;
      return;
    }
    put_byte(value);
  }
  void put_byte(std::uint8_t value);
  void emit_reference(const image_record* record) { emit_word(record ? record->image_offset : 0); }
  void emit_text(std::string_view text);
  void emit_line(const stored_text& text, int width, frame_style style);
  void mark_offset(image_record* record) {
    if (record) record->image_offset = static_cast<std::uint16_t>(image_length_);
  }
  void flush();

  void walk(program_output* output);
  void write_header();
  void write_cursor(cursor_definition& cursor);
  void write_action_block(action_list& owner);
  void write_menu(menu_definition& menu);
  void write_keystrokes(keystroke_sequence& sequence);
  void write_comments();

  definition_state& defs_;
  program_output* output_ = nullptr;  // set during the writing pass only
  bool sized_ = false;
  std::uint32_t image_length_ = 0;
  std::uint32_t generated_size_ = 0;
  std::uint8_t buffer_[256];
  std::size_t buffered_ = 0;
};

}  // namespace kvr
