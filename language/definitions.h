#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "source/arena.h"
#include "source/record_index.h"
#include "source/record_lists.h"
#include "source/reports.h"
#include "source/source_cursor.h"

namespace kvr {

// A keystroke sequence holds at most this many keystrokes, a quoted text at
// most this many characters, and only the first characters of a name count.
inline constexpr std::size_t max_keystrokes = 15;
inline constexpr std::size_t max_text_length = 80;
inline constexpr std::size_t name_significant_length = 12;

// What every record that the image can refer to begins with: the offset of
// its block in the menu image, assigned by the writer (0 until then). A
// reference to the record is written into the image as this value.
struct image_record {
  std::uint16_t image_offset = 0;
};

// A quoted text that a record keeps, in the compilation's memory: at most
// max_text_length characters, or none at all.
class stored_text {
 public:
  constexpr stored_text() = default;
  // `bytes` holds the length, then the characters.
  static constexpr stored_text at(const char* bytes) {
    stored_text text;
    text.bytes_ = bytes;
    return text;
  }
  explicit operator bool() const { return bytes_ != nullptr; }
  std::size_t size() const { return bytes_ ? static_cast<unsigned char>(bytes_[0]) : 0; }
  std::string_view view() const { return {bytes_ ? bytes_ + 1 : "", size()}; }

 private:
  const char* bytes_ = nullptr;
};

// Equal to `text` when there is a text and it is the same.
inline bool operator==(const stored_text& stored, std::string_view text) {
  return stored && stored.view() == text;
}

// The hash by which the look-up index finds a keystroke sequence (labels are
// found by their name's hash_of_word).
std::uint32_t hash_of_keys(std::span<const std::uint16_t> keys);

// A copy of `text` (at most max_text_length characters) in `memory`; none
// when memory is exhausted.
stored_text store_text(arena& memory, std::string_view text);

struct keystroke_sequence : image_record {
  std::uint8_t count = 0;
  std::array<std::uint16_t, max_keystrokes> codes{};  // the first `count` hold the keys

  std::span<const std::uint16_t> keys() const { return {codes.data(), count}; }
};

// What a label names, and what an action does. The image format gives the
// action kinds their numbers.
enum class label_kind : std::uint8_t { unknown, button, cursor, menu };
enum class action_kind : std::uint8_t { button, cursor, menu, keys };

// A source_place in twelve bytes aligned as a 16-bit number, exact for lines
// and columns below 2^48 (no file comes near): a large source holds hundreds
// of thousands of labels, each with a place.
class packed_place {
 public:
  packed_place() = default;
  packed_place(source_place place) {  // NOLINT: a place converts either way
    put(0, static_cast<std::uint64_t>(place.line));
    put(3, place.column);
  }
  operator source_place() const {  // NOLINT
    return {static_cast<std::int64_t>(get(0)), static_cast<std::size_t>(get(3))};
  }

 private:
  void put(std::size_t at, std::uint64_t value) {
    parts_[at] = static_cast<std::uint16_t>(value);
    parts_[at + 1] = static_cast<std::uint16_t>(value >> 16);
    parts_[at + 2] = static_cast<std::uint16_t>(value >> 32);
  }
  std::uint64_t get(std::size_t at) const {
    return std::uint64_t{parts_[at + 2]} << 32 | (std::uint32_t{parts_[at + 1]} << 16 | parts_[at]);
  }
  std::array<std::uint16_t, 6> parts_{};
};

struct label_entry : image_record {
  label_kind kind = label_kind::unknown;
  std::uint8_t ref_count = 0;  // saturates, so a used label never reads as unused
  bool defined = false;        // a definition has been given under the label
  std::uint8_t name_length = 0;
  std::array<char, name_significant_length> name_text{};  // as first written
  // Where the reports made at the end of the source point (line 0: nowhere):
  // a referenced label's first reference ("not defined"), an unreferenced
  // one's last definition or, while it has none, the latest prefix that
  // named it ("not referenced", and "not defined" when that holds too).
  packed_place place;
  // Where its first definition was named, for the note of a second one;
  // kept only where notes are made.
  struct no_place {
    no_place() = default;
    no_place(source_place) {}                     // NOLINT: takes a place as packed_place does
    operator source_place() const { return {}; }  // NOLINT
  };
  [[no_unique_address]] std::conditional_t<notes_built, packed_place, no_place> first_definition;

  std::string_view name() const { return {name_text.data(), name_length}; }
  bool referenced() const { return ref_count != 0; }
};

// A pointer kept in 32-bit words where pointers are wider, so that a record
// holding it needs no wider alignment than theirs.
template <typename T, bool wide = (sizeof(T*) > 4)>
class word_aligned_pointer {
 public:
  T* get() const { return pointer_; }
  void set(T* pointer) { pointer_ = pointer; }

 private:
  T* pointer_ = nullptr;
};

template <typename T>
class word_aligned_pointer<T, true> {
 public:
  T* get() const {
    T* pointer;
    std::memcpy(&pointer, words_.data(), sizeof pointer);
    return pointer;
  }
  void set(T* pointer) { std::memcpy(words_.data(), &pointer, sizeof pointer); }

 private:
  std::array<std::uint32_t, sizeof(T*) / 4> words_{};
};

// A large source holds hundreds of thousands of actions: with its target in
// 32-bit words an action takes 12 bytes rather than 16 where pointers are 64-bit.
struct action {
  action_kind kind = action_kind::keys;
  std::uint8_t combination = 0;  // button actions: 2 × button mask, 0 for none

  // keys: a keystroke_sequence; button, cursor, menu: a label_entry; none
  // after a missing name.
  image_record* target() const { return target_.get(); }
  void set_target(image_record* target) { target_.set(target); }

  keystroke_sequence* sequence() const {
    return kind == action_kind::keys ? static_cast<keystroke_sequence*>(target()) : nullptr;
  }
  label_entry* label() const {
    return kind != action_kind::keys ? static_cast<label_entry*>(target()) : nullptr;
  }

 private:
  word_aligned_pointer<image_record> target_;
};

// What a button definition and a menu item have in common: one action block.
// (Fields of records are ordered to leave no padding: a large source holds
// hundreds of thousands of them.)
struct action_list : image_record {
  std::uint32_t action_count = 0;
  action* first_action = nullptr;

  std::span<action> actions() const { return {first_action, action_count}; }
};

struct cursor_definition {
  label_entry* label = nullptr;
  keystroke_sequence* left = nullptr;
  keystroke_sequence* right = nullptr;
  keystroke_sequence* up = nullptr;
  keystroke_sequence* down = nullptr;
  std::int16_t x_sensitivity = 0;
  std::int16_t y_sensitivity = 0;
  std::int16_t x_hysteresis = 0;
  std::int16_t y_hysteresis = 0;
};

struct button_definition : action_list {
  label_entry* label = nullptr;
};

// The writer frames the texts into the menu's lines.
struct menu_item : action_list {
  stored_text text;
};

// image_offset: of the item table, which follows the lines.
struct menu_definition : image_record {
  std::int16_t position = 0;  // anchor code; the writer places the box from it
  std::int16_t column = 0;
  std::int16_t row = 0;
  // The text area while the statement is read; the full line width afterwards.
  int width = 0;
  int item_count = 0;  // the exit item too
  std::uint32_t stored_items = 0;
  // The exit item, last when there is one, is kept here rather than as a
  // record of its own: it has no actions, only its empty action block's
  // offset, and its text is the exit text as it stood.
  image_record exit_actions;
  bool has_exit_item = false;
  label_entry* label = nullptr;
  menu_item* first_item = nullptr;
  stored_text title;
  stored_text footer;
  stored_text exit_text;

  // The items of the source, without the exit item.
  std::span<menu_item> items() const { return {first_item, stored_items}; }
};

// Indexed by button mask: 0 is the cursor, then right 1, middle 2, left 4.
struct mouse_definition : image_record {
  std::array<label_entry*, 8> entries{};
};

// The first line's image_offset is the comment block's.
struct comment_line : image_record {
  stored_text text;
};

// Words of the option block, the first twenty words of the image.
enum option_word : std::size_t {
  image_marker,
  image_version,
  x_sensitivity,
  y_sensitivity,
  x_hysteresis,
  y_hysteresis,
  reverse_video,
  menu_position,
  menu_column,
  menu_row,
  enable_beep,
  enable_kbd_int,
  novice_mode,
  expert_mode,
  max_menu_cells = 19,
  option_word_count = 20,
};
using option_block = std::array<std::uint16_t, option_word_count>;

// The option block before the first statement: what a source that says
// nothing gets, and what a cursor without values of its own falls back on.
inline constexpr option_block default_options = [] {
  option_block options{};
  options[image_marker] = 0xF1F1;
  options[image_version] = 0x0203;
  options[x_sensitivity] = 10;
  options[y_sensitivity] = 10;
  options[x_hysteresis] = 2;
  options[y_hysteresis] = 2;
  options[reverse_video] = 1;
  return options;
}();
// The exit item's text until an exitmenu statement gives another.
inline constexpr std::string_view default_exit_text = "Exit Pop-up";

// Where a label's name is written, for a front end that navigates a source:
// a prefix in front of a statement (which the statement may drop), a prefix
// that became the label's definition, or a reference.
enum class label_use : std::uint8_t { prefix, definition, reference };

struct label_mention {
  label_entry* label = nullptr;
  source_place place;  // of the name's first character
  label_use use = label_use::prefix;
};

// Everything the statements of a source define. Lists keep source order and
// never move their records, so records may point at one another; all of it
// lives in the compilation's arena.
struct definition_state {
  explicit definition_state(arena& memory);

  arena& memory;
  record_list<label_entry> labels{memory};
  record_list<cursor_definition> cursors{memory};
  record_list<button_definition> buttons{memory};
  record_list<menu_definition> menus{memory};
  record_list<comment_line> comments{memory};
  record_list<keystroke_sequence> keystroke_sequences{memory};
  // Where the items of menus and the actions of lists are built.
  run_list<menu_item> item_runs{memory};
  run_list<action> action_runs{memory};
  std::optional<mouse_definition> mouse;
  label_entry* pending_label = nullptr;
  source_place pending_label_place;  // of the pending label's prefix
  stored_text exit_text;
  option_block options{};
  // Every mention of a label in source order, kept only when asked for.
  bool keep_label_mentions = false;
  record_list<label_mention> label_mentions{memory};

  // Look-up indexes: labels by name without regard to case, sequences by their keys.
  record_index label_index{memory};
  record_index sequence_index{memory};
};

}  // namespace kvr
