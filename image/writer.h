#pragma once

#include <cstdint>
#include <vector>

#include "language/definitions.h"

namespace kvr {

// Turns the definition state into a menu program: the loader, then the image.
// Two passes over the same walk: sizing assigns every block its offset,
// writing emits the bytes with every forward reference known.
class image_writer {
 public:
  explicit image_writer(definition_state& defs) : defs_(defs) {}

  // One pass. The sizing pass also turns menu anchors into box corners.
  void write_image(bool writing_pass);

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

  void write_header();
  void write_cursor(cursor_definition& cursor);
  void write_action_block(action_list& owner);
  void write_menu(menu_definition& menu);
  void write_keystrokes(keystroke_sequence& sequence);
  void write_comments();

  definition_state& defs_;
  bool writing_pass_ = false;
  std::uint32_t image_length_ = 0;
  std::uint32_t generated_size_ = 0;
  std::vector<std::uint8_t> program_;
};

// Sizing pass only: the anchor point becomes the box's upper-left corner.
void resolve_position(menu_definition& menu, const option_block& options);

}  // namespace kvr
