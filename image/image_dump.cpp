/*
 * Turns a decoded menu image into one text listing: header, cursor blocks, button blocks, menus,
 * keystroke blocks, comments, end of image. dump_image builds a short-lived image_dump, whose
 * constructor first names the blocks by offset; run then appends section after section to the
 * shared string out_. The names must exist before the first section is written, because the header
 * and the early blocks refer forward to blocks that are listed later. Offsets and values are shown
 * as the model holds them.
 */
#include "image/image_dump.h"

#include <map>

#include "image/screen_characters.h"
#include "language/clause_tables.h"
#include "language/key_tables.h"
#include "language/keywords.h"

namespace kvr {

namespace {

namespace format = image_format;
using namespace image_model;

// Adds a plain "s" for any number but one: "1 item", "0 items", "3 items".
std::string count(std::size_t n, std::string_view what) {
  return decimal_text(n) + " " + std::string(what) + (n == 1 ? "" : "s");
}

// Pads the label, its two-space indent included, to 30 characters so that the values line up. A
// label of 30 or more still gets one space: 32 characters become 33.
std::string field(std::string_view name, const std::string& value) {
  std::string line = "  " + std::string(name);
  line.resize(std::max<std::size_t>(line.size() + 1, 30), ' ');
  return line + value + "\n";
}

// Indexed by option word in header(), so the order must follow the image header and there must be
// a name for each of the option_words.
constexpr std::string_view header_names[] = {
    "image_marker", "image_version",  "x_sensitivity", "y_sensitivity", "x_hysteresis",
    "y_hysteresis", "reverse_video",  "menu_position", "menu_column",   "menu_row",
    "enable_beep",  "enable_kbd_int", "novice_mode",   "expert_mode",   "reserved",
    "reserved",     "reserved",       "reserved",      "reserved",      "max_menu_cells",
};

// Tries the named keys first, then a quoted character, and falls back to the bare word, so each
// code gives some text.
std::string keystroke_text(std::uint16_t code) {
  for (const key_name& key : key_name_table) {
    if (key.code == code) return std::string(key.name);
  }
  const unsigned char c = code & 0xFF;
  // The low byte alone is not enough: the whole word must be what character_keystroke gives for
  // that character. The same character with another scan code is shown in hexadecimal.
  if (c >= 0x20 && c < 0x7F && character_keystroke(c) == code) {
    return c == '\'' ? "\"'\"" : "'" + std::string(1, static_cast<char>(c)) + "'";
  }
  return hex_word(code);
}

// The action clause that gives an action entry of `kind`.
std::string_view action_keyword(std::uint8_t kind) {
  switch (kind) {
    case format::kind_button:
      return action_clause_words::button;
    case format::kind_cursor:
      return action_clause_words::cursor;
    case format::kind_menu:
      return action_clause_words::menu;
    case format::kind_keys:
      return action_clause_words::keys;
    default:
      return "?";
  }
}

class image_dump {
 public:
  image_dump(const menu_image& image, dump_options options) : image_(image), options_(options) {
    name_blocks();
  }
  std::string run();

 private:
  void name_blocks();
  std::string reference(std::uint16_t target) const;
  std::string glyph(unsigned char c) const;
  void header();
  void actions(const action_block& block, std::string_view indent);
  void menu(const menu_block& block, std::size_t index);

  // Held by reference, so the image must outlive this object; dump_image keeps it only for one
  // call.
  const menu_image& image_;
  dump_options options_;
  std::map<std::uint16_t, std::string> names_;
  std::string out_;
};

// Numbers count from 1 within each kind, as in the headings that run and menu write. Change both
// together, or references will name the wrong block.
void image_dump::name_blocks() {
  const auto name = [&](const auto& blocks, const char* kind) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      names_[blocks[i].offset] = kind + decimal_text(i + 1);
    }
  };
  name(image_.cursors, "cursor");
  name(image_.buttons, "button");
  name(image_.menus, "menu");
  name(image_.keystrokes, "keys");
  names_[image_.comment_offset] = "comments";
}

// A target that is not the start of a named block shows as its offset and "?", so a menu item's
// action block would too.
std::string image_dump::reference(std::uint16_t target) const {
  if (target == 0) return "none";
  const auto found = names_.find(target);
  return hex_word(target) + " " + (found == names_.end() ? "?" : found->second);
}

std::string image_dump::glyph(unsigned char c) const {
  return std::string(
      screen_character(c, options_.unicode ? text_charset::utf8 : text_charset::ascii));
}

void image_dump::header() {
  out_ += hex_word(0) + " header, " + decimal_text(format::header_size) + " bytes\n";
  for (std::size_t i = 0; i < format::option_words; ++i) {
    const std::uint16_t value = image_.options[i];
    // The marker and the version are bit patterns and stay hexadecimal. The other words are shown
    // as signed numbers, so 0xFFFF reads -1.
    const bool pattern = i < 2;
    out_ += field(hex_word(2 * i) + " " + std::string(header_names[i]),
                  pattern ? hex_word(value) : decimal_text(static_cast<std::int16_t>(value)));
  }
  out_ +=
      field(hex_word(format::total_size_offset) + " total_size", decimal_text(image_.total_size));
  out_ += field(hex_word(format::comment_offset_offset) + " comment_offset",
                reference(image_.comment_offset));
  out_ +=
      field(hex_word(format::image_end_offset) + " image_end", decimal_text(image_.image_end));
  out_ +=
      field(hex_word(format::mouse_table_offset) + " mouse " + std::string(mouse_cursor_keyword),
            reference(image_.mouse_table[0]));
  // Slot 0 is the cursor's and was written above; the others are found by button mask, two bytes
  // each: mask 3 is at 0x2E + 6 = 0x0034.
  for (const combination_keyword& c : combination_keywords) {
    out_ += field(
        hex_word(format::mouse_table_offset + 2 * c.mask) + " mouse " + std::string(c.keyword),
        reference(image_.mouse_table[c.mask]));
  }
}

void image_dump::actions(const action_block& block, std::string_view indent) {
  for (const action_entry& entry : block.actions) {
    out_ += std::string(indent) + std::string(action_keyword(entry.kind)) + " " +
            reference(entry.target);
    // The stored value is twice the mask: 6 gives mask 3 and element 2, so combination_keywords
    // must be in mask order, starting at mask 1. A 0 has no keyword and would index before the
    // table.
    if (entry.kind == format::kind_button && entry.combination != 0) {
      out_ += " as " + std::string(combination_keywords[entry.combination / 2 - 1].keyword);
    }
    out_ += "\n";
  }
}

void image_dump::menu(const menu_block& block, std::size_t index) {
  // "(not fixed)" needs both axes unplaced. With only one unplaced, that axis just shows 255.
  out_ +=
      "\n" + hex_word(block.offset) + " menu" + decimal_text(index + 1) + ": menu block, " +
      count(block.items.size(), "item") + ", width " + decimal_text(block.width) + ", column " +
      decimal_text(block.column) + ", row " + decimal_text(block.row) +
      (block.column == format::unplaced && block.row == format::unplaced ? " (not fixed)" : "") +
      "\n";
  for (const std::string& line : block.lines) {
    out_ += "    ";
    for (const char c : line) out_ += glyph(static_cast<unsigned char>(c));
    out_ += "\n";
  }
  out_ += "  " + hex_word(block.item_table) + " item table\n";
  for (std::size_t i = 0; i < block.items.size(); ++i) {
    const action_block& item = block.items[i];
    out_ += "  " + hex_word(item.offset) + " item " + decimal_text(i + 1) + ": " +
            count(item.actions.size(), "action") + "\n";
    actions(item, "    ");
  }
}

// Appends to out_ without clearing it, so it is meant to be called once per object.
std::string image_dump::run() {
  header();
  for (std::size_t i = 0; i < image_.cursors.size(); ++i) {
    const cursor_block& c = image_.cursors[i];
    out_ += "\n" + hex_word(c.offset) + " cursor" + decimal_text(i + 1) + ": cursor block\n";
    out_ += field(cursor_clause_words::up, reference(c.up)) +
            field(cursor_clause_words::down, reference(c.down)) +
            field(cursor_clause_words::left, reference(c.left)) +
            field(cursor_clause_words::right, reference(c.right));
    out_ += field(cursor_clause_words::sensitivity,
                  decimal_text(c.x_sensitivity) + ", " + decimal_text(c.y_sensitivity));
    out_ += field(cursor_clause_words::hysteresis,
                  decimal_text(c.x_hysteresis) + ", " + decimal_text(c.y_hysteresis));
  }
  for (std::size_t i = 0; i < image_.buttons.size(); ++i) {
    const action_block& b = image_.buttons[i];
    out_ += "\n" + hex_word(b.offset) + " button" + decimal_text(i + 1) + ": action block, " +
            count(b.actions.size(), "action") + "\n";
    actions(b, "  ");
  }
  for (std::size_t i = 0; i < image_.menus.size(); ++i) menu(image_.menus[i], i);
  for (std::size_t i = 0; i < image_.keystrokes.size(); ++i) {
    const keystroke_block& k = image_.keystrokes[i];
    out_ += "\n" + hex_word(k.offset) + " keys" + decimal_text(i + 1) + ": keystroke block, " +
            count(k.codes.size(), "code") + "\n ";
    for (const std::uint16_t code : k.codes) out_ += " " + keystroke_text(code);
    out_ += "\n";
  }
  out_ += "\n" + hex_word(image_.comment_offset) +
          " comments: " + count(image_.comments.size(), "line") + "\n";
  for (const std::string& line : image_.comments) {
    out_ += "  \"";
    for (const char c : line) out_ += glyph(static_cast<unsigned char>(c));
    out_ += "\"\n";
  }
  // The save area takes two bytes for each cell of the largest menu: 100 cells need 200 bytes.
  out_ += "\n" + hex_word(image_.length) + " end of image; save area " +
          decimal_text(2 * image_.max_menu_cells()) + " bytes\n";
  return out_;
}

}  // namespace

std::string dump_image(const menu_image& image, dump_options options) {
  return image_dump(image, options).run();
}

}  // namespace kvr
