#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "source/source_cursor.h"

namespace kvr {

// Every record that the image can refer to carries `image_offset`: the offset
// of its block in the menu image, assigned by the writer (0 until then).

struct keystroke_sequence {
  std::uint16_t image_offset = 0;
  std::vector<std::uint16_t> codes;  // at most max_keystrokes
};
inline constexpr std::size_t max_keystrokes = 15;

enum class label_kind : std::uint8_t { unknown = 0, button = 1, cursor = 2, menu = 3 };
enum class action_kind : std::uint8_t { button = 1, cursor = 2, menu = 3, keys = 4 };

struct cursor_definition;
struct button_definition;
struct menu_definition;

struct label_entry {
  std::uint16_t image_offset = 0;  // what every reference to the label becomes
  std::string name;                // as first written, at most 12 characters
  std::variant<std::monostate, cursor_definition*, button_definition*, menu_definition*> definition;
  label_kind kind = label_kind::unknown;
  std::uint8_t ref_count = 0;  // saturates, so a used label never reads as unused
};

struct action {
  action_kind kind = action_kind::keys;
  // keys: a sequence; button, cursor, menu: a label; none after a missing name.
  std::variant<std::monostate, keystroke_sequence*, label_entry*> target;
  std::uint8_t combination = 0;  // button actions: 2 × button mask, 0 for none
};

// What a button definition and a menu item have in common: one action block.
struct action_list {
  std::uint16_t image_offset = 0;
  std::vector<action> actions;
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

struct menu_item : action_list {
  // The quoted text while the statement is read; its framed line afterwards.
  std::optional<std::string> text;
};

struct menu_definition {
  std::uint16_t image_offset = 0;  // of the item table, which follows the lines
  label_entry* label = nullptr;
  std::deque<menu_item> items;
  // The quoted texts while the statement is read; the framed top and bottom
  // lines afterwards.
  std::optional<std::string> title;
  std::optional<std::string> footer;
  // The text area while the statement is read; the full line width afterwards.
  int width = 0;
  int item_count = 0;
  std::int16_t position = 0;  // anchor code; the writer places the box from it
  std::int16_t column = 0;
  std::int16_t row = 0;
};

// Indexed by button mask: 0 is the cursor, then right 1, middle 2, left 4.
struct mouse_definition {
  std::uint16_t image_offset = 0;
  std::array<label_entry*, 8> entries{};
};

struct comment_line {
  std::uint16_t image_offset = 0;  // the first line's is the comment block's
  std::optional<std::string> text;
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

// Where a label's name is written, for a front end that navigates a source:
// a prefix in front of a statement (which the statement may drop), a prefix
// that became the label's definition, or a reference.
enum class label_use : std::uint8_t { prefix, definition, reference };

struct label_mention {
  label_entry* label = nullptr;
  source_place place;  // of the name's first character
  label_use use = label_use::prefix;
};

// Everything the statements of a source define. Containers keep source order
// and never move their records, so records may point at one another.
struct definition_state {
  std::deque<label_entry> labels;
  std::deque<cursor_definition> cursors;
  std::deque<button_definition> buttons;
  std::deque<menu_definition> menus;
  std::deque<comment_line> comments;
  std::deque<keystroke_sequence> keystroke_sequences;
  std::optional<mouse_definition> mouse;
  label_entry* pending_label = nullptr;
  std::optional<std::string> exit_text = "Exit Pop-up";
  option_block options{};
  // Every mention of a label in source order, kept only when asked for.
  bool keep_label_mentions = false;
  std::vector<label_mention> label_mentions;

  // Look-up indexes: labels by case-folded name, sequences by their codes.
  std::unordered_map<std::string, label_entry*> label_index;
  std::unordered_map<std::u16string, keystroke_sequence*> sequence_index;
};

}  // namespace kvr
