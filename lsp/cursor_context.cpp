/*
 * Tells what may be written at a place by reading the source from its start up to there. Scanned
 * items feed a stack of open groups: a word is remembered, "(" pushes the group which that word
 * opens inside the current one, and ")" pops it. Reading ends early when the place lies inside an
 * item; otherwise the items before the place are used up and the top of the stack gives the kind.
 * No grammar is checked, so unbalanced or unknown text still yields an answer.
 */
#include "lsp/cursor_context.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "language/clause_tables.h"
#include "language/keywords.h"
#include "language/scanner.h"
#include "language/scanner_items.h"

namespace kvr::lsp {

namespace {

// The groups a source nests, each opened by "(" after a word.
enum class group : std::uint8_t {
  menu_statement,
  cursor_statement,
  button_statement,
  mouse_statement,
  flag_statement,
  position_statement,
  menu_item,
  menu_position,
  keys,  // a keystroke sequence: "(" in it is a key, not a group
  menu_label,
  cursor_label,
  button_action,
  button_label,
  other,  // numbers, texts, or a word the language does not know
};

bool is_combination(std::string_view word) {
  return std::any_of(combination_keywords.begin(), combination_keywords.end(),
                     [&](const combination_keyword& c) { return c.keyword == word; });
}

bool is_flag_statement(std::string_view word) {
  using namespace statement_words;
  for (std::string_view flag :
       {reversevideo, fixedmenu, enablebeep, enablekbdint, novicemode, expertmode}) {
    if (word == flag) return true;
  }
  return false;
}

group statement_group(std::string_view word) {
  using namespace statement_words;
  if (word == menu) return group::menu_statement;
  if (word == cursor) return group::cursor_statement;
  if (word == button) return group::button_statement;
  if (word == mouse) return group::mouse_statement;
  if (word == position) return group::position_statement;
  if (is_flag_statement(word)) return group::flag_statement;
  return group::other;
}

group action_group(std::string_view word) {
  using namespace action_clause_words;
  if (word == keys) return group::keys;
  if (word == menu) return group::menu_label;
  if (word == cursor) return group::cursor_label;
  if (word == button) return group::button_action;
  return group::other;
}

group menu_clause_group(std::string_view word) {
  if (word == menu_clause_words::item) return group::menu_item;
  if (word == menu_clause_words::position) return group::menu_position;
  return group::other;
}

group cursor_clause_group(std::string_view word) {
  using namespace cursor_clause_words;
  // A direction's keystrokes are read like those of "keys (", so "[" inside "up (" starts a key
  // name.
  const bool direction = word == left || word == right || word == up || word == down;
  return direction ? group::keys : group::other;
}

group mouse_entry_group(std::string_view word) {
  if (word == mouse_cursor_keyword) return group::cursor_label;
  return is_combination(word) ? group::button_label : group::other;
}

// The group that "word (" opens inside `parent` (none: the top level).
group child_group(const std::vector<group>& stack, std::string_view word) {
  if (stack.empty()) return statement_group(word);
  switch (stack.back()) {
    case group::menu_statement:
      return menu_clause_group(word);
    case group::cursor_statement:
      return cursor_clause_group(word);
    case group::button_statement:
    case group::menu_item:
      return action_group(word);
    case group::mouse_statement:
      return mouse_entry_group(word);
    // Even an unknown group is pushed, so that its ")" does not close the group around it.
    default:
      return group::other;
  }
}

place_kind kind_inside(const std::vector<group>& stack) {
  if (stack.empty()) return place_kind::statement;
  switch (stack.back()) {
    case group::menu_statement:
      return place_kind::menu_clause;
    case group::cursor_statement:
      return place_kind::cursor_clause;
    case group::button_statement:
    case group::menu_item:
      return place_kind::action;
    case group::mouse_statement:
      return place_kind::mouse_entry;
    case group::flag_statement:
      return place_kind::flag;
    case group::position_statement:
      return place_kind::anchor;
    case group::menu_position:
      return place_kind::menu_anchor;
    case group::menu_label:
      return place_kind::menu_label;
    case group::cursor_label:
      return place_kind::cursor_label;
    case group::button_action:
      return place_kind::button_action;
    case group::button_label:
      return place_kind::button_label;
    // A keystroke sequence lands here too: take_character reports the key names between brackets,
    // and outside them nothing is proposed.
    default:
      return place_kind::nothing;
  }
}

// Follows the groups that the items before the place open and close; the
// scanner decides what an item is, and so where remarks and quoted text lie.
class context_reader {
 public:
  // The scanner counts lines and columns from 1, a byte_place from 0; the contexts returned take
  // the 1 off again.
  context_reader(std::string_view source, byte_place place)
      : items_(source), at_{static_cast<std::int64_t>(place.line) + 1, place.column + 1} {}

  cursor_context read() {
    while (const std::optional<scanned_item> item = items_.next()) {
      // An item that starts exactly at the place is not read, so with the cursor just before ")"
      // the group is still open.
      if (!before_place(*item)) break;
      if (const std::optional<cursor_context> found = take(*item)) return *found;
    }
    return {kind_inside(stack_), at_.column - 1};
  }

 private:
  bool before_place(const scanned_item& item) const {
    return item.start.line < at_.line ||
           (item.start.line == at_.line && item.start.column < at_.column);
  }

  // The context when the place lies inside the item.
  std::optional<cursor_context> take(const scanned_item& item) {
    switch (item.kind) {
      case scanned_kind::unread:
        if (item.reaches(at_)) return cursor_context{place_kind::nothing, at_.column - 1};
        // A remark leaves opening_word_ alone, so "menu", a remark and then "(" still open a menu
        // statement.
        return std::nullopt;
      case scanned_kind::quoted_text:
        // Up to its closing quote; an open one to the line's end.
        if (item.reaches(at_) && (item.open || at_.column < item.start.column + item.length)) {
          return cursor_context{place_kind::nothing, at_.column - 1};
        }
        opening_word_.clear();
        return std::nullopt;
      case scanned_kind::word:
        if (item.reaches(at_)) return cursor_context{kind_inside(stack_), item.start.column - 1};
        // A number opens nothing.
        opening_word_.clear();
        if (is_name_start(static_cast<unsigned char>(item.text[0]))) {
          for (const char c : item.text) {
            // Folded because the group functions compare with the keywords exactly; "MENU (" has
            // to open the same group as "menu (".
            opening_word_.push_back(static_cast<char>(fold(static_cast<unsigned char>(c))));
          }
        }
        return std::nullopt;
      case scanned_kind::character:
        return take_character(item.text[0]);
    }
    return std::nullopt;
  }

  std::optional<cursor_context> take_character(char c) {
    if (c == '[' && in(group::keys)) {
      // Takes the name as one run, so that a "(" or a quote between the brackets is not read as an
      // item. For "[c-f]" with "[" at column 5, the name starts at 6 with length 3, and the places
      // 6 to 9 are inside, the last being just before "]".
      const scanned_item key = items_.take_run_before(']');
      if (key.start.line == at_.line && at_.column <= key.start.column + key.length) {
        return cursor_context{place_kind::key_name, key.start.column - 1};
      }
    } else if (c == '(' && !in(group::keys)) {
      stack_.push_back(child_group(stack_, opening_word_));
    } else if (c == ')' && !stack_.empty()) {
      // This holds in a keystroke sequence too, where a bare ")" ends the sequence although a bare
      // "(" opens nothing.
      stack_.pop_back();
    } else if (c == '=' && in(group::button_action)) {
      // Replaces the group instead of pushing one, so a single ")" still closes it; after "button
      // (left =" only labels fit.
      stack_.back() = group::button_label;
    }
    // A character in between parts a word from a later "(": in "menu, (" the bracket no longer
    // opens a menu statement.
    opening_word_.clear();
    return std::nullopt;
  }

  bool in(group g) const { return !stack_.empty() && stack_.back() == g; }

  scanned_items items_;
  source_place at_;
  std::vector<group> stack_;
  std::string opening_word_;  // the word before the blanks at the position, folded
};

}  // namespace

cursor_context context_at(std::string_view source, byte_place place) {
  return context_reader(source, place).read();
}

}  // namespace kvr::lsp
