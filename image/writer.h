#pragma once

#include <cstdint>
#include <vector>

#include "language/definitions.h"

namespace kvr {

// Where a menu box's upper-left corner lands: low 8 bits of each, 0xFF for
// a menu with no fixed place.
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
// emits the bytes with every forward reference known.
class image_writer {
 public:
  explicit image_writer(definition_state& defs) : defs_(defs) {}

  // Places the menus and assigns every record its image_offset.
  void size_image();
  // The loader and the image, with every reference known (sizes the image
  // first if that has not been done).
  void write_program();

  // Bytes of image laid out by the last pass (the loader not counted).
  std::uint32_t image_length() const { return image_length_; }
  // The image and its save area: what the resident driver must hold.
  std::uint32_t generated_size() const { return generated_size_; }
  // The writing pass's output: loader bytes followed by the image.
  const std::vector<std::uint8_t>& program() const { return program_; }

 private:
  void emit_word(std::uint16_t value);
  void emit_byte(std::uint8_t value);
  template <typename Record>
  void emit_reference(const Record* record) {
    emit_word(record ? record->image_offset : 0);
  }
  void emit_target(const action& a);
  void emit_text(std::string_view text);
  template <typename Record>
  void mark_offset(Record* record) {
    if (record) record->image_offset = static_cast<std::uint16_t>(image_length_);
  }

  void lay_out_menus();
  void walk(bool writing);
  void write_header();
  void write_cursor(cursor_definition& cursor);
  void write_action_block(action_list& owner);
  void write_menu(menu_definition& menu, box_corner corner);
  void write_keystrokes(keystroke_sequence& sequence);
  void write_comments();

  definition_state& defs_;
  bool writing_pass_ = false;
  bool sized_ = false;
  std::vector<box_corner> corners_;  // one per menu, in order
  std::uint32_t image_length_ = 0;
  std::uint32_t generated_size_ = 0;
  std::vector<std::uint8_t> program_;
};

}  // namespace kvr
