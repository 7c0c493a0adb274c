/*
 * Decodes a menu image, bare or behind its loader, into a menu_image, or returns an error with its
 * offset. The format holds no list of its blocks, so divide tries ways to cut the area between
 * header and comment block into cursors, buttons, menus and keystrokes until the references agree.
 * The steps depend on their order: read_header supplies the comment offset, read_comments checks
 * it and sets blocks_end_, divide works within that bound and builds the blocks, and check_sizes
 * compares these with the header's totals.
 */
#include "image/image_reader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "language/definitions.h"

namespace kvr {

namespace {

namespace format = image_format;
using image_model::action_block;
using image_model::decimal_text;
using image_model::hex_word;
using image_model::menu_image;
using image_model::read_error;
using image_model::read_result;

// Work allowed for dividing the image into blocks: generous for any image a
// compiler makes, a bound for hand-made bytes that many divisions would fit.
constexpr std::size_t division_budget = std::size_t{1} << 22;

// No reference is ever expected to reach `none`, so an offset where no block starts fails
// check_reference whatever kind was wanted.
enum class block_kind { none, cursor, button, menu, keys };

// Each phrase has its article, to fit both halves of check_reference's message; a reference into
// the middle of a block reads "is the start of no block".
const char* name_of(block_kind kind) {
  switch (kind) {
    case block_kind::cursor:
      return "a cursor block";
    case block_kind::button:
      return "a button definition's action block";
    case block_kind::menu:
      return "a menu block";
    case block_kind::keys:
      return "a keystroke block";
    default:
      return "no block";
  }
}

// The default stands for kind_keys alone: action_block_size refuses kinds outside 1 to 4 before a
// block can become part of a division.
block_kind target_kind(std::uint8_t action_kind) {
  switch (action_kind) {
    case format::kind_button:
      return block_kind::button;
    case format::kind_cursor:
      return block_kind::cursor;
    case format::kind_menu:
      return block_kind::menu;
    default:
      return block_kind::keys;
  }
}

// One way of cutting the bytes between the header and the comment block into
// the four runs of blocks, given as the offsets where the blocks start.
struct division {
  // Each list is in ascending order, which the binary searches here and in as_compiled need. The
  // runs adjoin: the buttons start where the cursors end, and so on.
  std::vector<std::size_t> cursors;
  std::vector<std::size_t> buttons;
  std::vector<std::size_t> menus;
  std::vector<std::size_t> keystrokes;

  // Only exact starts count: with a cursor block at 0x003E, that offset gives cursor, but 0x0040
  // inside it gives none. No offset is in two lists, since even an empty block takes up its count
  // byte.
  block_kind kind_at(std::size_t offset) const {
    const auto in = [offset](const std::vector<std::size_t>& starts) {
      return std::binary_search(starts.begin(), starts.end(), offset);
    };
    if (in(cursors)) return block_kind::cursor;
    if (in(buttons)) return block_kind::button;
    if (in(menus)) return block_kind::menu;
    if (in(keystrokes)) return block_kind::keys;
    return block_kind::none;
  }
};

// Serves one parse: read_comments and build append to model_, and run moves it out at the end. The
// input is only viewed and must stay alive meanwhile; the model holds copies of the texts and
// values.
class image_reader {
 public:
  explicit image_reader(std::span<const std::uint8_t> image) : image_(image) {}
  read_result run();

 private:
  // Past the end this gives 0, so the size functions can look at a kind, a combination or a word
  // before they know that the entry fits.
  std::uint8_t byte(std::size_t at) const { return at < image_.size() ? image_[at] : 0; }
  std::uint16_t word(std::size_t at) const {
    return static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8);
  }
  // Measured against the comment block, not the end of the image, so that no block can reach into
  // the comments. Ending exactly at blocks_end_ is allowed.
  bool fits(std::size_t at, std::size_t length) const { return at + length <= blocks_end_; }

  std::optional<read_error> read_header();
  std::optional<read_error> read_comments();
  std::optional<read_error> divide();
  std::optional<read_error> check_division(const division& d) const;
  bool as_compiled(const division& d) const;
  std::optional<read_error> check_reference(std::size_t at, block_kind expected,
                                            const division& d) const;
  std::optional<read_error> check_sizes() const;

  bool cursor_fits(std::size_t at) const;
  std::size_t action_block_size(std::size_t at) const;
  std::size_t menu_size(std::size_t at, std::optional<read_error>* why) const;
  std::vector<std::size_t> chain(std::size_t from, bool menus, std::optional<read_error>* why);

  void build(const division& d);
  action_block read_action_block(std::size_t at) const;

  std::span<const std::uint8_t> image_;
  std::size_t blocks_end_ = 0;  // the comment block's offset
  // Steps spent by chain and divide together, over all the divisions tried; compared with
  // division_budget.
  std::size_t work_ = 0;
  // By offset, up to and including blocks_end_: true where whole keystroke blocks, one after
  // another, lead exactly to the comment block.
  std::vector<bool> keystrokes_reach_end_;
  menu_image model_;
};

std::optional<read_error> image_reader::read_header() {
  // The 3 bytes are the shortest comment block, CR LF and "$", so 62 + 3 = 65 bytes is the least
  // that passes. read_comments relies on this when it subtracts from the image size.
  if (image_.size() < format::header_size + 3) {
    return read_error{image_.size(), "truncated: an image has a " +
                                         decimal_text(format::header_size) +
                                         "-byte header and a comment block"};
  }
  // Keeps all block offsets within 16 bits, so the casts in build and read_action_block lose
  // nothing.
  if (image_.size() > format::max_image_size) {
    return read_error{format::max_image_size,
                      "an image ends by offset " + hex_word(format::max_image_size)};
  }
  if (word(0) != default_options[image_marker]) {
    return read_error{0, "expected the image marker F1F1, found " + hex_word(word(0))};
  }
  if (word(2) != default_options[image_version]) {
    return read_error{2, "expected the image version 0203, found " + hex_word(word(2))};
  }
  for (std::size_t i = 0; i < format::option_words; ++i) model_.options[i] = word(2 * i);
  for (std::size_t i = 0; i < format::reserved_words; ++i) {
    const std::size_t at = format::reserved_offset + 2 * i;
    if (word(at) != 0)
      return read_error{at, "expected a reserved word of 0, found " + hex_word(word(at))};
  }
  model_.total_size = word(format::total_size_offset);
  model_.comment_offset = word(format::comment_offset_offset);
  model_.image_end = word(format::image_end_offset);
  for (std::size_t i = 0; i < format::mouse_entries; ++i) {
    model_.mouse_table[i] = word(format::mouse_table_offset + 2 * i);
  }
  model_.length = image_.size();
  return std::nullopt;
}

std::optional<read_error> image_reader::read_comments() {
  const std::size_t start = model_.comment_offset;
  // An offset equal to the header size is valid: the image then has no blocks at all.
  if (start < format::header_size || start + 3 > image_.size()) {
    return read_error{format::comment_offset_offset,
                      "expected the comment block's offset between " +
                          hex_word(format::header_size) + " and " + hex_word(image_.size() - 3) +
                          ", found " + hex_word(start)};
  }
  // Only the image's last byte counts as the terminator; a "$" before it is kept as text.
  const std::size_t dollar = image_.size() - 1;
  if (image_[dollar] != format::comment_terminator) {
    return read_error{dollar, "expected the comment block to end in \"$\""};
  }
  // Because CR LF is known to stand right before the "$", the loop below ends just after storing a
  // line and leaves no unfinished text in `line`. It also means there is at least one comment
  // line, perhaps an empty one.
  if (image_[dollar - 2] != format::comment_line_end[0] ||
      image_[dollar - 1] != format::comment_line_end[1]) {
    return read_error{dollar - 2, "expected CR LF to end the last comment line"};
  }
  std::string line;
  // A CR without an LF behind it stays in the text. Looking one byte ahead stays inside the image,
  // as `at` stops before the "$".
  for (std::size_t at = start; at < dollar; ++at) {
    if (image_[at] == format::comment_line_end[0] &&
        image_[at + 1] == format::comment_line_end[1]) {
      model_.comments.push_back(std::move(line));
      // The string was moved from, so its content is unspecified until it is cleared.
      line.clear();
      ++at;
    } else {
      line.push_back(static_cast<char>(image_[at]));
    }
  }
  blocks_end_ = start;
  return std::nullopt;
}

bool image_reader::cursor_fits(std::size_t at) const {
  if (!fits(at, format::cursor_block_size)) return false;
  // Nonzero values at offsets 8, 10, 12 and 14 are the only mark of a cursor block. Its references
  // are not looked at here; check_division does that once the keystroke blocks are known.
  for (std::size_t v = 0; v < format::cursor_directions; ++v) {
    if (word(at + format::cursor_values_offset + 2 * v) == 0) return false;
  }
  return true;
}

// The length of the action block at `at`, or 0 when none stands there.
std::size_t image_reader::action_block_size(std::size_t at) const {
  if (!fits(at, 1)) return 0;
  // Counts the count byte, so an empty block has length 1 and 0 is free to mean "none". A button
  // entry and a keys entry give 1 + 4 + 3 = 8.
  std::size_t length = 1;
  for (std::size_t i = 0, count = byte(at); i < count; ++i) {
    const std::uint8_t kind = byte(at + length);
    if (kind < format::kind_button || kind > format::kind_keys) return 0;
    if (kind == format::kind_button) {
      const std::uint8_t combination = byte(at + length + format::action_entry_size);
      // A combination is twice a button mask, so it is even and at most 14. 0 passes too: an entry
      // without a combination.
      if (combination % 2 != 0 || combination > format::max_combination) return 0;
      length += format::button_entry_size;
    } else {
      length += format::action_entry_size;
    }
    if (!fits(at, length)) return 0;
  }
  return length;
}

// The length of the menu block at `at`, or 0 when none stands there. Where
// the block's own words say it is a menu, `why` tells what disagrees.
std::size_t image_reader::menu_size(std::size_t at, std::optional<read_error>* why) const {
  if (!fits(at, format::menu_block_header_size)) return 0;
  const std::size_t items = word(at + format::menu_item_count);
  // These two words mark a menu. If they disagree, the bytes may well be another kind of block, so
  // 0 is returned without filling `why`.
  if (word(at + format::menu_constant) != format::menu_constant_value ||
      word(at + format::menu_line_count) != items + 2) {
    return 0;
  }
  // Keeps only the first fault, even over several calls with the same `why`, which may also be
  // null.
  const auto fault = [&](std::size_t offset, std::string message) {
    if (why && !*why) *why = read_error{offset, std::move(message)};
    return std::size_t{0};
  };
  const std::size_t width = word(at + format::menu_width);
  // The table follows the frame lines. A menu at 0x0100 with 3 items and width 20 has 5 lines, so
  // its table is at 256 + 12 + 100 = 368, or 0x0170, and its first action block 6 bytes later at
  // 0x0176.
  const std::size_t table = at + format::menu_block_header_size + (items + 2) * width;
  if (word(at + format::menu_item_table) != table) {
    return fault(at + format::menu_item_table, "expected the item table's reference " +
                                                   hex_word(table) + ", found " +
                                                   hex_word(word(at + format::menu_item_table)));
  }
  std::size_t next = table + 2 * items;
  if (!fits(table, 2 * items)) {
    return fault(at + format::menu_item_table,
                 "expected the item table of " + decimal_text(items) + " references at " +
                     hex_word(table) + " to end by the comment block at " + hex_word(blocks_end_));
  }
  // The action blocks must follow the table and each other without gaps, so each reference has
  // just one right value, and the running `next` ends up as the end of the whole menu.
  for (std::size_t i = 0; i < items; ++i) {
    const std::size_t reference = table + 2 * i;
    if (word(reference) != next) {
      return fault(reference, "expected item " + decimal_text(i + 1) + "'s reference " +
                                  hex_word(next) + ", found " + hex_word(word(reference)));
    }
    const std::size_t size = action_block_size(next);
    if (size == 0) return fault(next, "expected item " + decimal_text(i + 1) + "'s action block");
    next += size;
  }
  return next - at;
}

// The block starts of a run of action blocks (or menus) from `from`: each
// element is where one more block would begin.
std::vector<std::size_t> image_reader::chain(std::size_t from, bool menus,
                                             std::optional<read_error>* why) {
  // Holds one element more than there are blocks: blocks of 8 and 5 bytes from 62 give 62, 70, 75,
  // and no block at all gives just 62. The caller may end the run at any of them.
  std::vector<std::size_t> ends{from};
  while (from < blocks_end_ && work_ < division_budget) {
    ++work_;
    const std::size_t size = menus ? menu_size(from, why) : action_block_size(from);
    if (size == 0) break;
    from += size;
    ends.push_back(from);
  }
  return ends;
}

std::optional<read_error> image_reader::check_reference(std::size_t at, block_kind expected,
                                                        const division& d) const {
  const std::uint16_t target = word(at);
  // 0 means "none" and passes whatever kind is expected.
  if (target == 0) return std::nullopt;
  const block_kind found = d.kind_at(target);
  if (found == expected) return std::nullopt;
  return read_error{at, "expected a reference to " + std::string(name_of(expected)) + ", but " +
                            hex_word(target) + " is the start of " + name_of(found)};
}

std::optional<read_error> image_reader::check_division(const division& d) const {
  // Slot 0 must reach a cursor, slots 1 to 7 a button block. `result` is shared with the loops
  // below, so the first failure ends the checking and is the one returned.
  auto result = check_reference(format::mouse_table_offset, block_kind::cursor, d);
  for (std::size_t i = 1; i < format::mouse_entries && !result; ++i) {
    result = check_reference(format::mouse_table_offset + 2 * i, block_kind::button, d);
  }
  for (const std::size_t cursor : d.cursors) {
    for (std::size_t i = 0; i < format::cursor_directions && !result; ++i) {
      result = check_reference(cursor + 2 * i, block_kind::keys, d);
    }
  }
  const auto check_actions = [&](std::size_t at) {
    // Reads the count and leaves `at` on the first entry. No bounds are tested here, because a
    // division holds only blocks that action_block_size or menu_size has measured.
    for (std::size_t i = 0, count = byte(at++); i < count && !result; ++i) {
      const std::uint8_t kind = byte(at);
      result = check_reference(at + 1, target_kind(kind), d);
      at += kind == format::kind_button ? format::button_entry_size : format::action_entry_size;
    }
  };
  for (const std::size_t button : d.buttons) check_actions(button);
  for (const std::size_t menu : d.menus) {
    const std::size_t table = word(menu + format::menu_item_table);
    for (std::size_t i = 0, items = word(menu); i < items; ++i) check_actions(word(table + 2 * i));
  }
  return result;
}

// Whether the keystroke blocks of `d` are as a compiler lays them out: each
// sequence stored once, and each used by a reference, unless a cursor with a
// direction could have brought it in by a clause given twice. A cursor block
// without directions also reads as empty action blocks and a keystroke block,
// which fail this.
bool image_reader::as_compiled(const division& d) const {
  std::vector<std::pair<const std::uint8_t*, std::size_t>> sequences;
  // Views into the image that skip the count byte; the length is in bytes, two for each code.
  for (const std::size_t at : d.keystrokes) sequences.emplace_back(&image_[at + 1], 2 * byte(at));
  // Sorting puts equal sequences side by side, where adjacent_find can see them. Two empty blocks
  // count as equal.
  std::sort(sequences.begin(), sequences.end(), [](const auto& a, const auto& b) {
    return std::lexicographical_compare(a.first, a.first + a.second, b.first, b.first + b.second);
  });
  const auto equal = [](const auto& a, const auto& b) {
    return std::equal(a.first, a.first + a.second, b.first, b.first + b.second);
  };
  if (std::adjacent_find(sequences.begin(), sequences.end(), equal) != sequences.end()) {
    return false;
  }
  std::vector<bool> used(d.keystrokes.size(), false);
  const auto use = [&](std::uint16_t target) {
    // A target that is no keystroke block's start, such as 0, marks nothing.
    const auto found = std::lower_bound(d.keystrokes.begin(), d.keystrokes.end(), target);
    if (found != d.keystrokes.end() && *found == target) used[found - d.keystrokes.begin()] = true;
  };
  bool directions = false;
  for (const std::size_t cursor : d.cursors) {
    for (std::size_t i = 0; i < format::cursor_directions; ++i) {
      directions |= word(cursor + 2 * i) != 0;
      use(word(cursor + 2 * i));
    }
  }
  // Unused sequences are allowed from here on, so the actions of buttons and menus need not be
  // walked.
  if (directions) return true;
  const auto use_actions = [&](std::size_t at) {
    for (std::size_t i = 0, count = byte(at++); i < count; ++i) {
      if (byte(at) == format::kind_keys) use(word(at + 1));
      at += byte(at) == format::kind_button ? format::button_entry_size : format::action_entry_size;
    }
  };
  for (const std::size_t button : d.buttons) use_actions(button);
  for (const std::size_t menu : d.menus) {
    const std::size_t table = word(menu + format::menu_item_table);
    for (std::size_t i = 0, items = word(menu); i < items; ++i) use_actions(word(table + 2 * i));
  }
  return std::all_of(used.begin(), used.end(), [](bool u) { return u; });
}

// Tries the divisions in turn (fewest cursors, then most buttons, then most
// menus) and takes the first whose references all reach blocks of their kind
// and whose keystroke blocks are as compiled; failing that, the first whose
// references hold, so that any image that reads is shown.
std::optional<read_error> image_reader::divide() {
  keystrokes_reach_end_.assign(blocks_end_ + 1, false);
  keystrokes_reach_end_[blocks_end_] = true;
  // Goes backwards so that each answer rests on one already known: a count of 2 at offset 100
  // leads to 100 + 1 + 4 = 105, so 100 holds just when 105 does. Testing a place to start the
  // keystrokes is then a single lookup.
  for (std::size_t at = blocks_end_; at-- > format::header_size;) {
    const std::size_t next = at + 1 + 2 * std::size_t{byte(at)};
    keystrokes_reach_end_[at] =
        byte(at) <= max_keystrokes && next <= blocks_end_ && keystrokes_reach_end_[next];
  }
  std::optional<read_error> first_failure;
  std::optional<read_error> menu_fault;
  std::optional<division> readable;
  division d;
  // Starts with no cursor and adds one block per round. The bound is inclusive, because the
  // cursors may fill the area up to the comment block.
  for (std::size_t cursors_end = format::header_size; cursors_end <= blocks_end_;
       cursors_end += format::cursor_block_size) {
    const std::vector<std::size_t> buttons = chain(cursors_end, false, nullptr);
    for (auto b = buttons.rbegin(); b != buttons.rend(); ++b) {
      const std::vector<std::size_t> menus = chain(*b, true, &menu_fault);
      for (auto m = menus.rbegin(); m != menus.rend(); ++m) {
        if (!keystrokes_reach_end_[*m]) continue;
        // b.base() - 1 is the element `b` stands on, which is where the menus begin, so it is left
        // out. With 62, 70, 75 and `b` on 70, the only button is at 62 and the menus are sought
        // from 70. The menus are cut the same way.
        d.buttons.assign(buttons.begin(), b.base() - 1);
        d.menus.assign(menus.begin(), m.base() - 1);
        d.keystrokes.clear();
        for (std::size_t at = *m; at < blocks_end_; at += 1 + 2 * std::size_t{byte(at)}) {
          d.keystrokes.push_back(at);
        }
        // Charges roughly what the checks will walk over, and at least 1, so that many small
        // divisions also use up the budget.
        work_ += d.buttons.size() + d.menus.size() + d.keystrokes.size() + d.cursors.size() + 1;
        auto failure = check_division(d);
        if (!failure && as_compiled(d)) {
          build(d);
          return std::nullopt;
        }
        // Kept but not taken yet, since a later division may also be as compiled. Only the first
        // one is kept.
        if (!failure && !readable) readable = d;
        if (failure && !first_failure) first_failure = std::move(failure);
        if (work_ >= division_budget) break;
      }
      if (work_ >= division_budget) break;
    }
    if (work_ >= division_budget || !cursor_fits(cursors_end)) break;
    // Joins the run only after all cuts without it were tried. d.cursors carries over between
    // rounds, while the other three lists are filled anew for each cut.
    d.cursors.push_back(cursors_end);
  }
  if (readable) {
    build(*readable);
    return std::nullopt;
  }
  // The errors go from specific to general: a reference that failed in a complete division tells
  // more than a menu that did not fit, and that more than the plain statement at the end. Running
  // out of budget is reported only if no reference failed.
  if (work_ >= division_budget && !first_failure) {
    return read_error{format::header_size, "too many ways to divide the blocks to try them all"};
  }
  if (first_failure) return first_failure;
  if (menu_fault) return menu_fault;
  return read_error{
      format::header_size,
      "expected cursor, action, menu and keystroke blocks up to the comment block at " +
          hex_word(blocks_end_)};
}

action_block image_reader::read_action_block(std::size_t at) const {
  action_block block{static_cast<std::uint16_t>(at), {}};
  for (std::size_t i = 0, count = byte(at++); i < count; ++i) {
    image_model::action_entry entry{byte(at), word(at + 1), 0};
    if (entry.kind == format::kind_button) {
      entry.combination = byte(at + format::action_entry_size);
      at += format::button_entry_size;
    } else {
      at += format::action_entry_size;
    }
    block.actions.push_back(entry);
  }
  return block;
}

// Called once, for the division chosen, and adds to the model that already has header and
// comments. It tests nothing itself: sizes, item tables and action kinds were settled while the
// division was made.
void image_reader::build(const division& d) {
  for (const std::size_t at : d.cursors) {
    const auto value = [&](std::size_t i) {
      return static_cast<std::int16_t>(word(at + format::cursor_values_offset + 2 * i));
    };
    model_.cursors.push_back({static_cast<std::uint16_t>(at), word(at), word(at + 2), word(at + 4),
                              word(at + 6), value(0), value(1), value(2), value(3)});
  }
  for (const std::size_t at : d.buttons) model_.buttons.push_back(read_action_block(at));
  for (const std::size_t at : d.menus) {
    image_model::menu_block menu;
    menu.offset = static_cast<std::uint16_t>(at);
    menu.width = word(at + format::menu_width);
    menu.column = byte(at + format::menu_column);
    menu.row = byte(at + format::menu_row);
    menu.item_table = word(at + format::menu_item_table);
    const std::size_t items = word(at + format::menu_item_count);
    for (std::size_t line = 0; line < items + 2; ++line) {
      const auto from =
          image_.begin() +
          static_cast<std::ptrdiff_t>(at + format::menu_block_header_size + line * menu.width);
      menu.lines.emplace_back(from, from + menu.width);
    }
    for (std::size_t i = 0; i < items; ++i) {
      menu.items.push_back(read_action_block(word(menu.item_table + 2 * i)));
    }
    model_.menus.push_back(std::move(menu));
  }
  for (const std::size_t at : d.keystrokes) {
    image_model::keystroke_block block{static_cast<std::uint16_t>(at), {}};
    for (std::size_t i = 0; i < byte(at); ++i) block.codes.push_back(word(at + 1 + 2 * i));
    model_.keystrokes.push_back(std::move(block));
  }
}

std::optional<read_error> image_reader::check_sizes() const {
  std::size_t cells = 0;
  // Frame lines count as well: 3 items of width 20 make 5 × 20 = 100 cells. Without menus the
  // largest is 0, and the header must say so.
  for (const auto& menu : model_.menus) cells = std::max(cells, menu.lines.size() * menu.width);
  if (model_.max_menu_cells() != cells) {
    return read_error{format::max_menu_cells_offset,
                      "expected max_menu_cells " + decimal_text(cells) +
                          ", the largest menu, found " + decimal_text(model_.max_menu_cells())};
  }
  // Computed wider than 16 bits, so a total over 0xFFFF does not wrap and can't match the header
  // word. An image of 1000 bytes with 100 cells must give 1200.
  const std::size_t total = model_.length + 2 * cells;
  if (model_.total_size != total) {
    return read_error{format::total_size_offset, "expected total_size " + decimal_text(total) +
                                                     ", the image and its save area, found " +
                                                     decimal_text(model_.total_size)};
  }
  if (model_.image_end != 0 && model_.image_end != model_.length) {
    return read_error{format::image_end_offset, "expected image_end 0 or the image length " +
                                                    decimal_text(model_.length) + ", found " +
                                                    decimal_text(model_.image_end)};
  }
  if (model_.image_end == 0) {
    for (std::size_t i = 0; i < format::mouse_entries; ++i) {
      if (model_.mouse_table[i] != 0) {
        return read_error{format::mouse_table_offset + 2 * i,
                          "expected no mouse table entry in an image without a mouse definition "
                          "(image_end 0)"};
      }
    }
  }
  return std::nullopt;
}

read_result image_reader::run() {
  // Each step runs only if those before it succeeded, as it uses what they have checked.
  // check_sizes comes last because it needs the menus that divide builds.
  auto failure = read_header();
  if (!failure) failure = read_comments();
  if (!failure) failure = divide();
  if (!failure) failure = check_sizes();
  // The partly filled model is dropped on failure, so a result has either an image or an error.
  if (failure) return {std::nullopt, std::move(failure), 0};
  return {std::move(model_), std::nullopt, 0};
}

}  // namespace

read_result read_image(std::span<const std::uint8_t> image) { return image_reader(image).run(); }

read_result read_menu_program(std::span<const std::uint8_t> file) {
  // Tests the size first, so a short file has no marker rather than being read past its end.
  const auto marker_at = [&](std::size_t at) {
    return file.size() >= at + 2 && (file[at] | file[at + 1] << 8) == default_options[image_marker];
  };
  // A file that begins with the marker is a bare image, unless it only reads
  // as a program whose loader happens to begin so.
  if (marker_at(0)) {
    read_result bare = read_image(file);
    // The error of the bare reading stands unless a second marker follows at the loader's length;
    // then it is dropped and the file is read as a program.
    if (bare.image || !marker_at(format::loader_length)) return bare;
  }
  if (file.size() <= format::loader_length) {
    return {std::nullopt,
            read_error{file.size(), "truncated: a menu program is a " +
                                        decimal_text(format::loader_length) +
                                        "-byte loader followed by an image"},
            0};
  }
  read_result program = read_image(file.subspan(format::loader_length));
  program.image_start = format::loader_length;
  // read_image counts from the start of the image, so a fault at 0x28 becomes 0x0598 in the file.
  // Offsets quoted inside the message stay relative to the image.
  if (program.error) program.error->offset += format::loader_length;
  return program;
}

}  // namespace kvr
