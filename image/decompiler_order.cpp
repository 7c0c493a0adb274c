#include "image/decompiler_order.h"

#include <algorithm>

#include "image/offset_index.h"

namespace kvr {

namespace {

namespace format = image_format;
using namespace image_model;
using kind = definition_step::kind;

std::vector<std::uint16_t> directions_of(const cursor_block& cursor) {
  std::vector<std::uint16_t> keys;
  for (const std::uint16_t key : {cursor.up, cursor.down, cursor.left, cursor.right}) {
    if (key != 0) keys.push_back(key);
  }
  return keys;
}

void add_keys_of(const action_block& block, std::vector<std::uint16_t>& keys) {
  for (const action_entry& entry : block.actions) {
    if (entry.kind == format::kind_keys) keys.push_back(entry.target);
  }
}

// Keystroke blocks are named by position in the image: those before `next_`
// are in, brought in by the statements placed so far.
class planner {
 public:
  explicit planner(const menu_image& image);
  definition_order run();

 private:
  std::size_t position(std::uint16_t key) const { return positions_.at(key); }
  std::optional<std::size_t> brought_in(const std::vector<std::uint16_t>& used) const;
  std::optional<std::size_t> cursor_end(std::size_t index, bool overriding) const;
  void place(kind what, std::size_t index, std::size_t end);
  bool extend_last_cursor(std::size_t end);
  std::size_t past_unnamed(std::size_t end) const {
    while (end < referenced_.size() && !referenced_[end]) ++end;
    return end;
  }
  std::string block_at(std::size_t at) const {
    return "the keystroke block at " + hex_word(image_.keystrokes[at].offset);
  }

  const menu_image& image_;
  offset_index<std::size_t> positions_;
  std::vector<bool> referenced_;  // by position: named by a direction or a keys action
  std::vector<std::vector<std::uint16_t>> button_keys_;
  std::vector<std::vector<std::uint16_t>> menu_keys_;
  std::size_t next_ = 0;
  std::vector<definition_step> steps_;
  // The last cursor with a direction placed so far, and the end of what it
  // brings in: later statements bring in what follows, up to `next_`.
  std::optional<std::size_t> carrier_;
  std::size_t carrier_end_ = 0;
};

planner::planner(const menu_image& image) : image_(image) {
  for (std::size_t i = 0; i < image.keystrokes.size(); ++i) {
    positions_.set(image.keystrokes[i].offset, i);
  }
  referenced_.assign(image.keystrokes.size(), false);
  for (const cursor_block& cursor : image.cursors) {
    for (const std::uint16_t key : directions_of(cursor)) referenced_[position(key)] = true;
  }
  for (const action_block& button : image.buttons) {
    add_keys_of(button, button_keys_.emplace_back());
  }
  for (const menu_block& menu : image.menus) {
    std::vector<std::uint16_t>& keys = menu_keys_.emplace_back();
    for (const action_block& item : menu.items) add_keys_of(item, keys);
  }
  for (const auto* lists : {&button_keys_, &menu_keys_}) {
    for (const auto& keys : *lists) {
      for (const std::uint16_t key : keys) referenced_[position(key)] = true;
    }
  }
}

// A button or menu names its sequences in a fixed order: those not yet in
// must be the next blocks, in that order. Returns the end of what it brings in.
std::optional<std::size_t> planner::brought_in(const std::vector<std::uint16_t>& used) const {
  std::size_t end = next_;
  for (const std::uint16_t key : used) {
    const std::size_t at = position(key);
    if (at < end) continue;  // in already, or named earlier in this statement
    if (at != end) return std::nullopt;
    ++end;
  }
  return end;
}

// A cursor's clauses come in any order and may be given twice, so it brings
// in its own new sequences in any order, and with them sequences that nothing
// names (clauses overridden at once). Overriding, it also brings in
// sequences that later statements name, wherever it must to reach its own.
std::optional<std::size_t> planner::cursor_end(std::size_t index, bool overriding) const {
  const std::vector<std::uint16_t> own = directions_of(image_.cursors[index]);
  if (own.empty()) return next_;
  std::size_t end = next_;
  for (const std::uint16_t key : own) end = std::max(end, position(key) + 1);
  for (std::size_t at = next_; at < end && !overriding; ++at) {
    const bool is_own =
        std::any_of(own.begin(), own.end(), [&](std::uint16_t key) { return position(key) == at; });
    if (!is_own && referenced_[at]) return std::nullopt;
  }
  return past_unnamed(end);
}

void planner::place(kind what, std::size_t index, std::size_t end) {
  definition_step& step = steps_.emplace_back(definition_step{what, index, {}});
  if (what == kind::cursor) {
    for (std::size_t at = next_; at < end; ++at) {
      step.new_keys.push_back(image_.keystrokes[at].offset);
    }
  }
  if (what == kind::cursor && !directions_of(image_.cursors[index]).empty()) {
    carrier_ = steps_.size() - 1;
    carrier_end_ = end;
  }
  next_ = end;
}

// The last cursor with a direction takes over every block up to `end` (and
// the unnamed ones behind it); the statements after it then bring in nothing
// new, which changes none of them.
bool planner::extend_last_cursor(std::size_t end) {
  if (!carrier_) return false;
  end = past_unnamed(end);
  for (std::size_t at = carrier_end_; at < end; ++at) {
    steps_[*carrier_].new_keys.push_back(image_.keystrokes[at].offset);
  }
  carrier_end_ = end;
  next_ = end;
  return true;
}

// Places, of the next statement of each kind, the first that brings in the
// next blocks as written; a cursor that can do so only by overriding comes
// after a button or menu that can do it plainly.
definition_order planner::run() {
  std::size_t cursor = 0;
  std::size_t button = 0;
  std::size_t menu = 0;
  const std::size_t cursors = image_.cursors.size();
  while (cursor < cursors || button < button_keys_.size() || menu < menu_keys_.size()) {
    std::optional<std::size_t> end;
    if (cursor < cursors && (end = cursor_end(cursor, false))) {
      place(kind::cursor, cursor++, *end);
    } else if (button < button_keys_.size() && (end = brought_in(button_keys_[button]))) {
      place(kind::button, button++, *end);
    } else if (menu < menu_keys_.size() && (end = brought_in(menu_keys_[menu]))) {
      place(kind::menu, menu++, *end);
    } else if (cursor < cursors) {
      place(kind::cursor, cursor, *cursor_end(cursor, true));
      ++cursor;
    } else if (!extend_last_cursor(next_ + 1)) {
      return {std::nullopt,
              block_at(next_) + " stands where no order of the statements brings its sequence in"};
    }
  }
  if (next_ < image_.keystrokes.size() && !extend_last_cursor(image_.keystrokes.size())) {
    return {std::nullopt, block_at(next_) + " is used by nothing"};
  }
  return {std::move(steps_), {}};
}

}  // namespace

definition_order order_definitions(const menu_image& image) { return planner(image).run(); }

}  // namespace kvr
