#include "image/decompiler.h"

#include <algorithm>
#include <vector>

#include "image/decompiler_order.h"
#include "image/menu_lines.h"
#include "image/offset_index.h"
#include "image/program_limits.h"
#include "image/screen_characters.h"
#include "image/writer.h"
#include "language/clause_tables.h"
#include "language/definitions.h"
#include "language/key_tables.h"
#include "language/keywords.h"
#include "language/menus.h"
#include "source/dos_text_reader.h"

namespace kvr {

namespace {

namespace format = image_format;
using namespace image_model;

constexpr std::size_t long_line = 90;  // longer clauses are split over lines

// Header words are stored unsigned, so callers cast them to int16_t first: FFFFh is written as -1.
std::string number(std::int16_t value) { return decimal_text(value); }

// "keyword (arguments)", the shape of every statement and clause.
std::string opening(std::string_view keyword) { return std::string(keyword) + " ("; }

// A file's name as the text of a one-line remark: a line feed in it would end the remark and
// make the rest of the name source, and a 1Ah would end the source, so control bytes become "?".
std::string remark_text(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}
std::string clause(std::string_view keyword, std::string_view arguments) {
  return opening(keyword) + std::string(arguments) + ")";
}

// Whether `c` can stand inside quoted text: the line ends at a line end, a
// NUL, or DOS's end-of-file byte.
bool quotable(unsigned char c) {
  return c != 0 && c != '\n' && c != static_cast<unsigned char>(dos_end_of_file_byte);
}

std::string quoted(std::string_view text) {
  // Single quotes are used only when the text has a double quote and no single one, so that
  // nothing needs doubling: say "hi" becomes 'say "hi"'. In every other case the quotes are
  // double, and a double quote inside is written twice.
  const bool has_double = text.find('"') != std::string_view::npos;
  const char quote = has_double && text.find('\'') == std::string_view::npos ? '\'' : '"';
  std::string result(1, quote);
  for (const char c : text) {
    result.push_back(c);
    if (c == quote) result.push_back(c);
  }
  result.push_back(quote);
  return result;
}

// No text gives empty parentheses in the clause, while an empty text gives a pair of quotes: the
// two are different things in a menu.
std::string text_argument(const std::optional<std::string>& text) {
  return text ? quoted(*text) : std::string();
}

bool printable(std::uint16_t code) {
  const unsigned char c = code & 0xFF;
  // The whole code must match, not only its low byte. A code with the low byte of a letter but
  // another high byte would lose that difference inside quotes, so it is written as a key item
  // instead.
  return c >= 0x20 && c < 0x7F && character_keystroke(c) == code;
}

// The first name in the table with this code is taken; a code without a name is written as four
// hexadecimal digits, which loses nothing.
std::string key_item(std::uint16_t code) {
  for (const key_name& key : key_name_table) {
    if (key.code == code) return "[" + std::string(key.name) + "]";
  }
  return "[&h" + std::string(hexadecimal(code, 4).text()) + "]";
}

std::string keystrokes(const keystroke_block& block) {
  return "(" + keystrokes_as_written(block.codes) + ")";
}

std::string joined(const std::string& head, const std::vector<std::string>& parts,
                   std::string_view indent) {
  // Either all parts stand on one line or each gets a line of its own. Two characters are counted
  // for each part's separator: a head of 8 and two parts of 40 make 8 + 42 + 42 = 92, over the
  // limit of 90, so both are split off. The caller adds the closing parenthesis, which is not
  // counted.
  std::size_t length = head.size();
  for (const std::string& part : parts) length += part.size() + 2;
  std::string result = head;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (length <= long_line) {
      result += (i == 0 ? "" : ", ") + parts[i];
    } else {
      result += (i == 0 ? "\n" : ",\n") + std::string(indent) + parts[i];
    }
  }
  return result;
}

std::string frame_line(const std::optional<std::string>& text, int width, frame_style style) {
  // The line is as long as the menu is wide, and at least one byte long.
  std::string line(static_cast<std::size_t>(std::max(width, 1)), '\0');
  // The qualified name picks the function outside this unnamed namespace, which fills a line it is
  // given.
  kvr::frame_line(line, text ? std::optional<std::string_view>(*text) : std::nullopt, style);
  return line;
}

// The text whose framed line is `line`: none when the line is a plain
// border, else the shortest text that frames to it. When no text frames to
// it, `refusal` says why, unless it already holds an earlier reason.
std::optional<std::string> framed_text(const std::string& line, int width, frame_style style,
                                       std::string_view where, std::string& refusal) {
  // A plain border is tried first, so that no text is told apart from an empty one.
  if (frame_line(std::nullopt, width, style) == line) return std::nullopt;
  // Each length is tried from 0 up, leaving four cells for the frame. The candidate is cut from
  // where a centred text of that length would stand: with width 20 and length 5 it begins at 10 -
  // 2 = 8. Framing it again and comparing the whole line proves the guess, so the layout rules
  // stay in one function.
  for (int length = 0; length + 4 <= width; ++length) {
    const int place = width / 2 - length / 2;
    std::string text =
        line.substr(static_cast<std::size_t>(place), static_cast<std::size_t>(length));
    if (frame_line(text, width, style) != line) continue;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return quotable(c); })) {
      if (refusal.empty()) refusal = std::string(where) + " holds a byte no quoted text can hold";
      return std::nullopt;
    }
    return text;
  }
  if (refusal.empty()) refusal = std::string(where) + " is not a framed menu line";
  return std::nullopt;
}

std::size_t length_of(const std::optional<std::string>& text) { return text ? text->size() : 0; }

// The texts read back from one menu's lines. An entry without a value is a plain border line,
// which is not the same as an empty text.
struct menu_texts {
  std::optional<std::string> title;
  std::vector<std::optional<std::string>> items;
  std::optional<std::string> footer;
};

class decompiler {
 public:
  explicit decompiler(const menu_image& image) : image_(image) {}
  decompiled_source run(std::string_view origin, decompile_options options);

 private:
  // The image holds something no source says: the steps stop, and this says why.
  void refuse(std::string why) {
    // Later reasons are dropped: they may only follow from the first.
    if (!refusal_) refusal_ = std::move(why);
  }
  bool refused() const { return refusal_.has_value(); }

  void check_options();
  void name_labels();
  void check_size();
  void index_keystrokes();

  void write_options();
  void write_comments();
  void write_definitions();
  void write_cursor(const cursor_block& cursor, const std::vector<std::uint16_t>& new_keys);
  void write_button(const action_block& button);
  void write_menu(const menu_block& menu);
  void write_mouse();
  void set_expert_mode(bool on);

  std::string label_prefix(std::uint16_t offset) const;
  std::string action_text(const action_entry& entry) const;
  std::vector<std::string> action_texts(const action_block& block) const;
  std::string position_clause(const menu_block& menu) const;

  const menu_image& image_;
  // Holds names only for blocks that an action or the mouse table refers to; the others are
  // written without a label.
  offset_index<std::string> labels_;
  offset_index<const keystroke_block*> keystrokes_;
  // The expert mode in force at the end of the text written so far, not the header's value.
  bool expert_mode_ = false;
  // The exit text in force at the end of the text written so far. It starts as the default, so a
  // menu that uses the default needs no statement.
  std::optional<std::string> exit_text_{std::string(default_exit_text)};
  std::string out_;
  std::optional<std::string> refusal_;
};

void decompiler::check_options() {
  const auto& o = image_.options;
  const auto flag = [&](option_word word, const char* name) {
    // write_options only asks whether a flag is zero, so a value such as 2 would be written as
    // plain "on" and lost. The message gives the word's byte offset, twice its index.
    if (o[word] > 1) {
      refuse(std::string("the header word ") + name + " at " + hex_word(2 * word) +
             " is neither 0 nor 1");
    }
  };
  flag(reverse_video, "reverse_video");
  flag(enable_beep, "enable_beep");
  flag(enable_kbd_int, "enable_kbd_int");
  flag(novice_mode, "novice_mode");
  flag(expert_mode, "expert_mode");
  if (o[novice_mode] == 1 && o[expert_mode] == 1) {
    refuse("the header sets both novice_mode and expert_mode");
  }
  if (static_cast<std::int16_t>(o[x_hysteresis]) < 1 ||
      static_cast<std::int16_t>(o[y_hysteresis]) < 1) {
    refuse("the header's hysteresis words at " + hex_word(2 * x_hysteresis) +
           " are not both at least 1");
  }
  // Without an anchor the column and row are not checked here; write_options writes them as they
  // stand, as numbers.
  if (o[menu_position] == 0) return;
  if (anchor_word(static_cast<std::int16_t>(o[menu_position])).empty()) {
    refuse("the header word menu_position at " + hex_word(2 * menu_position) +
           " holds no anchor code");
    return;
  }
  const auto column = static_cast<std::int16_t>(o[menu_column]);
  const auto row = static_cast<std::int16_t>(o[menu_row]);
  // Column 80 and row 25 are still accepted; the limits are inclusive.
  if (column < 0 || column > 80 || row < 0 || row > 25) {
    refuse("the fixed menu point in the header lies off the screen");
  }
}

// A source compiles only to a program that DOS can run.
void decompiler::check_size() {
  // The image is only part of the program: the loader's length counts towards the limit too.
  const std::size_t program = loader_length + image_.length;
  if (program > program_limits::max_program_size) {
    refuse("the image of " + decimal_text(image_.length) + " bytes makes a menu program of " +
           decimal_text(program) + " bytes, more than the " +
           decimal_text(program_limits::max_program_size) + " bytes that DOS can run");
  }
}

void decompiler::name_labels() {
  // One flag for each possible 16-bit offset, so any word from the image can be an index without a
  // range check.
  std::vector<bool> referenced(std::size_t{1} << 16);
  for (const std::uint16_t entry : image_.mouse_table) referenced[entry] = true;
  const auto note = [&](const action_block& block) {
    for (const action_entry& entry : block.actions) {
      // Zero stands for no target, so an action that has it could not be written as a clause.
      if (entry.target == 0) {
        refuse("the action block at " + hex_word(block.offset) + " has an action without a target");
      }
      // The target of a keys action is a keystroke block. Its sequence is written out in place, so
      // it needs no label.
      if (entry.kind != format::kind_keys) referenced[entry.target] = true;
    }
  };
  for (const action_block& button : image_.buttons) note(button);
  for (const menu_block& menu : image_.menus) {
    for (const action_block& item : menu.items) note(item);
  }
  const auto name = [&](std::uint16_t offset, const char* kind, std::size_t index) {
    // The number is the block's place among all of its kind, not among the labelled ones. With
    // three buttons of which the second is never referred to, the labels are button1 and button3.
    if (referenced[offset]) labels_.set(offset, kind + decimal_text(index + 1));
  };
  for (std::size_t i = 0; i < image_.cursors.size(); ++i)
    name(image_.cursors[i].offset, "cursor", i);
  for (std::size_t i = 0; i < image_.buttons.size(); ++i)
    name(image_.buttons[i].offset, "button", i);
  for (std::size_t i = 0; i < image_.menus.size(); ++i) name(image_.menus[i].offset, "menu", i);
}

void decompiler::index_keystrokes() {
  for (const keystroke_block& block : image_.keystrokes) keystrokes_.set(block.offset, &block);
  // Equal sequences side by side, each run in image order: the first block
  // in image order that repeats an earlier one is refused.
  std::vector<const keystroke_block*> sorted;
  for (const keystroke_block& block : image_.keystrokes) sorted.push_back(&block);
  // The sort is stable, so the first of each run of equal sequences is the one that came first in
  // the image.
  std::stable_sort(
      sorted.begin(), sorted.end(),
      [](const keystroke_block* a, const keystroke_block* b) { return a->codes < b->codes; });
  const keystroke_block* repeat = nullptr;
  const keystroke_block* original = nullptr;
  std::size_t run_start = 0;
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    // Comparing with the start of the run makes the original the first of the equal blocks. With
    // sequence A at 100h and 130h and B at 110h and 120h, the run of A proposes 130h; the run of B
    // then replaces it with 120h, which lies earlier, and names 110h as its original.
    if (sorted[i]->codes != sorted[run_start]->codes) {
      run_start = i;
    } else if (!repeat || sorted[i]->offset < repeat->offset) {
      repeat = sorted[i];
      original = sorted[run_start];
    }
  }
  if (repeat) {
    refuse("the keystroke block at " + hex_word(repeat->offset) + " repeats the one at " +
           hex_word(original->offset) + "; equal sequences are stored once");
  }
}

std::string decompiler::label_prefix(std::uint16_t offset) const {
  const std::string* label = labels_.find(offset);
  return label ? *label + ": " : std::string();
}

// Writes one action as a clause. Keystrokes are spelled out in place, while menus, cursors and
// buttons are named by label, so name_labels and index_keystrokes must have run before.
std::string decompiler::action_text(const action_entry& entry) const {
  switch (entry.kind) {
    case format::kind_keys:
      return std::string(action_clause_words::keys) + " " +
             keystrokes(*keystrokes_.at(entry.target));
    case format::kind_menu:
      return clause(action_clause_words::menu, labels_.at(entry.target));
    case format::kind_cursor:
      return clause(action_clause_words::cursor, labels_.at(entry.target));
    default:
      break;
  }
  std::string combination;
  for (const combination_keyword& c : combination_keywords) {
    // An action stores twice the mask, the byte offset of a word in a table, where write_mouse
    // uses the mask itself as an index. Mask 3 is thus stored as 6. When nothing matches, the
    // clause holds the label alone.
    if (2 * c.mask == entry.combination) combination = std::string(c.keyword) + " = ";
  }
  return clause(action_clause_words::button, combination + labels_.at(entry.target));
}

std::vector<std::string> decompiler::action_texts(const action_block& block) const {
  std::vector<std::string> texts;
  for (const action_entry& entry : block.actions) texts.push_back(action_text(entry));
  return texts;
}

// Writes only the settings that differ from what a source without the statement would get, so a
// default header yields no statements. The checks in check_options come first because some
// differences cannot be seen here.
void decompiler::write_options() {
  const auto& o = image_.options;
  const auto pair = [&](std::string_view keyword, option_word first) {
    // The vertical word follows the horizontal one in the header, so the first index is enough to
    // find both.
    const option_word second = static_cast<option_word>(first + 1);
    // One statement sets both values, so a difference in either writes both.
    if (o[first] != default_options[first] || o[second] != default_options[second]) {
      out_ += clause(keyword, number(static_cast<std::int16_t>(o[first])) + ", " +
                                  number(static_cast<std::int16_t>(o[first + 1]))) +
              "\n";
    }
  };
  pair(statement_words::sensitivity, x_sensitivity);
  pair(statement_words::hysteresis, x_hysteresis);
  // Here "on" is the default, so only "off" is written; the flags further down work the other way
  // round.
  if (o[reverse_video] == 0) out_ += clause(statement_words::reversevideo, flag_word(false)) + "\n";
  const std::string point = number(static_cast<std::int16_t>(o[menu_column])) + ", " +
                            number(static_cast<std::int16_t>(o[menu_row]));
  // An anchor code makes the point a position statement. Without one, a point other than 0, 0 is
  // written as a menu centre, and 0, 0 needs nothing.
  if (o[menu_position] != 0) {
    const std::string_view anchor = anchor_word(static_cast<std::int16_t>(o[menu_position]));
    out_ += clause(statement_words::position, clause(anchor, point)) + "\n";
  } else if (o[menu_column] != 0 || o[menu_row] != 0) {
    out_ += clause(statement_words::menucenter, point) + "\n";
  }
  const auto flag = [&](std::string_view keyword, option_word word) {
    if (o[word] != 0) out_ += clause(keyword, flag_word(true)) + "\n";
  };
  flag(statement_words::enablebeep, enable_beep);
  flag(statement_words::enablekbdint, enable_kbd_int);
  flag(statement_words::novicemode, novice_mode);
  flag(statement_words::expertmode, expert_mode);
  // From here on set_expert_mode compares with the state that the statements above have left.
  expert_mode_ = o[expert_mode] != 0;
}

void decompiler::write_comments() {
  // A source without comments gets one empty line: nothing to write for it.
  if (image_.comments.size() == 1 && image_.comments.front().empty()) return;
  for (const std::string& line : image_.comments) {
    // Both conditions are needed: a line that is too long, or one with a byte that ends a source
    // line, could not be read back.
    const bool fits = line.size() <= max_text_length &&
                      std::all_of(line.begin(), line.end(), [](char c) { return quotable(c); });
    if (!fits) {
      refuse("the comment block at " + hex_word(image_.comment_offset) +
             " has a line that no quoted text can hold");
      return;
    }
    out_ += clause(statement_words::comment, quoted(line)) + "\n";
  }
}

void decompiler::write_cursor(const cursor_block& cursor,
                              const std::vector<std::uint16_t>& new_keys) {
  std::vector<std::string> clauses;
  struct direction {
    std::string_view keyword;
    std::uint16_t value;
    // The sequence last written for this direction, 0 while there is none.
    std::uint16_t written = 0;
  };
  direction directions[] = {{cursor_clause_words::up, cursor.up},
                            {cursor_clause_words::down, cursor.down},
                            {cursor_clause_words::left, cursor.left},
                            {cursor_clause_words::right, cursor.right}};
  const auto write = [&](direction& d, std::uint16_t key) {
    clauses.push_back(std::string(d.keyword) + " " + keystrokes(*keystrokes_.at(key)));
    d.written = key;
  };
  // Sequences that appear here first go in the image's order; those that are
  // no direction's go to a direction that gets its own sequence after them.
  direction* carrier = std::find_if(std::begin(directions), std::end(directions),
                                    [](const direction& d) { return d.value != 0; });
  // With up at 200h and new sequences 1F0h and 200h, the first belongs to no direction and is
  // written as an up clause; then 200h is written as up again. The sequences thus appear in the
  // image's order, and the last up clause is the right one.
  for (const std::uint16_t key : new_keys) {
    bool own = false;
    for (direction& d : directions) {
      if (d.value != key) continue;
      own = true;
      // Two directions can share a sequence: each gets its own clause for it.
      if (d.written != key) write(d, key);
    }
    if (!own) write(*carrier, key);
  }
  // Covers directions whose sequence already appeared in an earlier statement, and a carrier whose
  // last clause was not its own. If the new sequences were 200h and then 1F0h, up is written once
  // more here with 200h.
  for (direction& d : directions) {
    if (d.value != 0 && d.written != d.value) write(d, d.value);
  }
  const auto& o = image_.options;
  // What a cursor without values of its own gets, as the parser fills them in.
  const auto usual = [&](option_word word) {
    // A header word of zero stands for the built-in default, so the cursor is compared with that
    // default and not with zero.
    const auto value = static_cast<std::int16_t>(o[word]);
    return value != 0 ? value : static_cast<std::int16_t>(default_options[word]);
  };
  // The clause takes both values, so one that differs brings the other along.
  if (cursor.x_sensitivity != usual(x_sensitivity) ||
      cursor.y_sensitivity != usual(y_sensitivity)) {
    clauses.push_back(clause(cursor_clause_words::sensitivity,
                             number(cursor.x_sensitivity) + ", " + number(cursor.y_sensitivity)));
  }
  // Returning here leaves no half-written statement, since the clauses are added to the output
  // only at the end.
  if (cursor.x_hysteresis < 1 || cursor.y_hysteresis < 1) {
    refuse("the cursor block at " + hex_word(cursor.offset) + " has a hysteresis below 1");
    return;
  }
  if (cursor.x_hysteresis != usual(x_hysteresis) || cursor.y_hysteresis != usual(y_hysteresis)) {
    clauses.push_back(clause(cursor_clause_words::hysteresis,
                             number(cursor.x_hysteresis) + ", " + number(cursor.y_hysteresis)));
  }
  out_ += "\n" +
          joined(label_prefix(cursor.offset) + opening(statement_words::cursor), clauses, "    ") +
          ")\n";
}

void decompiler::write_button(const action_block& button) {
  const std::string head = label_prefix(button.offset) + opening(statement_words::button);
  out_ += "\n" + joined(head, action_texts(button), "    ") + ")\n";
}

void decompiler::set_expert_mode(bool on) {
  // Menus in a row that need the same mode share one statement.
  if (expert_mode_ == on) return;
  out_ += "\n" + clause(statement_words::expertmode, flag_word(on)) + "\n";
  expert_mode_ = on;
}

std::string decompiler::position_clause(const menu_block& menu) const {
  const auto& o = image_.options;
  const auto lines = static_cast<int>(menu.lines.size());
  // Works out where the header's settings would put a menu of this size. The two border lines are
  // taken off the count, so a menu of 7 lines is placed as one of 5 items.
  const box_corner usual = anchor_corner(
      static_cast<std::int16_t>(o[menu_position]), static_cast<std::int16_t>(o[menu_column]),
      static_cast<std::int16_t>(o[menu_row]), lines - 2, menu.width);
  // A menu that already stands there needs no clause. Any other is pinned by its upper left
  // corner, which the image holds directly, so no anchor arithmetic has to be undone.
  if (usual.column == menu.column && usual.row == menu.row) return {};
  const std::string corner = decimal_text(menu.column) + ", " + decimal_text(menu.row);
  return clause(menu_clause_words::position, clause(anchor_word(anchor_upper_left), corner));
}

void decompiler::write_menu(const menu_block& menu) {
  const std::string where = "the menu block at " + hex_word(menu.offset);
  const std::size_t items = menu.items.size();
  // Checked before any line is looked at, because framed_text counts on a width of at least 4. The
  // two border lines count towards the line limit along with the items.
  if (items == 0 || items + 2 > max_menu_lines || menu.width < 4 || menu.width > max_menu_width) {
    refuse(where + " has " + decimal_text(items) + " items and width " + decimal_text(menu.width) +
           ", beyond what a menu statement allows");
    return;
  }
  const int width = menu.width;
  // Shared by all the calls below, so the first line that cannot be read back names the reason.
  std::string refusal;
  menu_texts texts;
  texts.title =
      framed_text(menu.lines.front(), width, frame_style::top, where + "'s top line", refusal);
  texts.footer =
      framed_text(menu.lines.back(), width, frame_style::bottom, where + "'s bottom line", refusal);
  for (std::size_t i = 0; i < items; ++i) {
    texts.items.push_back(framed_text(menu.lines[i + 1], width, frame_style::item,
                                      where + "'s line " + decimal_text(i + 2), refusal));
  }
  if (!refusal.empty()) {
    refuse(std::move(refusal));
    return;
  }
  // A last item without actions can be the exit item; a last item with
  // actions needs expert mode. Where both serve, the final setting decides.
  const bool exit_item =
      items >= 2 && menu.items.back().actions.empty() && image_.options[expert_mode] == 0;
  // Must come before the menu's own text, as the mode is a statement of its own and the menu is
  // read under it.
  set_expert_mode(!exit_item);
  if (exit_item) {
    const std::string& line = menu.lines[items];
    // The exit text in force is kept if it frames to the same line. The width is tested first,
    // since a text left from a wider menu may not fit this one.
    const bool current_fits = length_of(exit_text_) + 4 <= menu.width &&
                              frame_line(exit_text_, width, frame_style::item) == line;
    if (!current_fits) {
      exit_text_ = texts.items.back();
      out_ += "\n" + clause(statement_words::exitmenu, text_argument(exit_text_)) + "\n";
    }
    // The text in force can be longer than the shortest one that framed_text found, and the width
    // worked out below has to count the one the source really gives.
    texts.items.back() = exit_text_;
  }
  // The width the menu would get from its longest text, without the four cells of the frame.
  std::size_t natural = std::max(length_of(texts.title), length_of(texts.footer));
  for (const auto& text : texts.items) natural = std::max(natural, length_of(text));

  std::vector<std::string> clauses;
  if (texts.title) clauses.push_back(clause(menu_clause_words::title, quoted(*texts.title)));
  // The exit item gets no clause: the exit text in force stands for it.
  for (std::size_t i = 0; i < items - (exit_item ? 1 : 0); ++i) {
    std::vector<std::string> parts;
    // An item whose line is a plain border has no text, only its actions, if any.
    if (texts.items[i]) parts.push_back(quoted(*texts.items[i]));
    for (std::string& action : action_texts(menu.items[i])) parts.push_back(std::move(action));
    clauses.push_back(joined(opening(menu_clause_words::item), parts, "        ") + ")");
  }
  if (texts.footer) clauses.push_back(clause(menu_clause_words::footer, quoted(*texts.footer)));
  // With a longest text of 10 the menu is 14 wide by itself, so a width of 14 is left out and one
  // of 20 is written.
  if (natural + 4 < menu.width) {
    clauses.push_back(clause(menu_clause_words::width, decimal_text(menu.width)));
  }
  if (std::string position = position_clause(menu); !position.empty()) clauses.push_back(position);

  out_ += "\n" + label_prefix(menu.offset) + opening(statement_words::menu) + "\n";
  for (const std::string& line : clauses) out_ += "    " + line + "\n";
  out_ += ")\n";
}

void decompiler::write_mouse() {
  if (!image_.has_mouse()) return;
  std::vector<std::string> entries;
  // Word 0 of the table is the cursor; the words after it are found by the mask of a button
  // combination.
  if (image_.mouse_table[0] != 0)
    entries.push_back(clause(mouse_cursor_keyword, labels_.at(image_.mouse_table[0])));
  for (const combination_keyword& c : combination_keywords) {
    const std::uint16_t target = image_.mouse_table[c.mask];
    if (target != 0) entries.push_back(clause(c.keyword, labels_.at(target)));
  }
  // A mouse statement with no clauses cannot stand for an empty table, so the contradiction is
  // refused.
  if (entries.empty()) {
    refuse("the header says there is a mouse definition (image_end) but its table at " +
           hex_word(format::mouse_table_offset) + " is empty");
    return;
  }
  out_ += "\n" + joined(opening(statement_words::mouse), entries, "    ") + ")\n";
}

// Writes cursors, buttons and menus in the order that order_definitions works out, not by kind.
// For a cursor the step also carries the sequences that must first appear in it.
void decompiler::write_definitions() {
  const definition_order order = order_definitions(image_);
  if (!order.steps) {
    refuse(order.refusal);
    return;
  }
  for (const definition_step& step : *order.steps) {
    // A refusal inside a write function only returns from it, so the loop has to stop here.
    if (refused()) return;
    switch (step.what) {
      case definition_step::kind::cursor:
        write_cursor(image_.cursors[step.index], step.new_keys);
        break;
      case definition_step::kind::button:
        write_button(image_.buttons[step.index]);
        break;
      case definition_step::kind::menu:
        write_menu(image_.menus[step.index]);
        break;
    }
  }
}

decompiled_source decompiler::run(std::string_view origin, decompile_options options) {
  const std::string remark =
      "; Menu source recovered by kvr --decompile from " + remark_text(origin) + "\n";
  // Kept as a separate string, to see below whether any statement followed it and to leave it out
  // of the character conversion.
  out_ = remark;
  // Each step relies on what the steps before it checked.
  for (void (decompiler::*step)() :
       {&decompiler::check_size, &decompiler::check_options, &decompiler::name_labels,
        &decompiler::index_keystrokes, &decompiler::write_options, &decompiler::write_comments,
        &decompiler::write_definitions}) {
    (this->*step)();
    // The text built so far is dropped: a caller gets a complete source or a reason, never a part.
    if (refused()) return {std::nullopt, *refusal_};
  }
  // The header holds the final setting, but a menu may have switched the mode on. With a header of
  // 0 and a last menu that needed expert mode, this writes the statement that turns it off again.
  set_expert_mode(image_.options[expert_mode] != 0);
  write_mouse();
  if (refused()) return {std::nullopt, *refusal_};
  // A source needs one statement; this one changes nothing.
  if (out_ == remark) out_ += clause(statement_words::comment, "") + "\n";
  // Outside quoted texts the source is ASCII, which UTF-8 leaves as it is.
  if (options.utf8_texts) out_ = remark + utf8_from_code_page_437(out_.substr(remark.size()));
  return {std::move(out_), {}};
}

}  // namespace

// Writes codes as quoted runs of characters with key items between them, separated by spaces. The
// codes for a, b, a key without a character and c give "ab", the item for that key, and "c". An
// empty sequence gives an empty string.
std::string keystrokes_as_written(std::span<const std::uint16_t> codes) {
  std::string result;
  // The loop has no step of its own: each branch moves past the codes it has used.
  for (std::size_t i = 0; i < codes.size();) {
    if (!result.empty()) result += ' ';
    if (!printable(codes[i])) {
      result += key_item(codes[i++]);
      continue;
    }
    std::string run;
    // The first code was found printable above, so the run holds at least one character and the
    // outer loop always moves on.
    for (; i < codes.size() && printable(codes[i]); ++i) {
      run.push_back(static_cast<char>(codes[i] & 0xFF));
    }
    result += quoted(run);
  }
  return result;
}

decompiled_source decompile(const menu_image& image, std::string_view origin,
                            decompile_options options) {
  return decompiler(image).run(origin, options);
}

}  // namespace kvr
