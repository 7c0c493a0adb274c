#include "lsp/cursor_context.h"

#include <algorithm>
#include <string>
#include <vector>

#include "language/clause_tables.h"
#include "language/keywords.h"
#include "language/scanner.h"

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
    default:
      return place_kind::nothing;
  }
}

// Walks the source as the compiler's line cleaner and scanner see it: outside
// quoted text 7-bit characters, control characters as blanks, ";" to the
// line end a remark; quoted text ends at its quote or at the line end.
class context_reader {
 public:
  context_reader(std::string_view source, std::size_t offset)
      : source_(source), offset_(std::min(offset, source.size())) {}

  cursor_context read() {
    while (position_ < offset_) {
      if (!step()) return result_;
    }
    return {kind_inside(stack_), offset_};
  }

 private:
  unsigned char low(std::size_t i) const {
    return i < source_.size() ? static_cast<unsigned char>(source_[i]) & 0x7F : 0;
  }

  std::size_t line_end(std::size_t from) const {
    const std::size_t end = source_.find('\n', from);
    return end == std::string_view::npos ? source_.size() : end;
  }

  // Reads one item; false when the place lies inside it and `result_` is known.
  bool step() {
    const unsigned char c = low(position_);
    if (c <= ' ') {
      ++position_;
      return true;
    }
    if (c == ';') return skip_remark();
    if (is_quote_char(c)) return skip_quoted(c);
    if (is_name_char(c)) return read_word();
    if (c == '[' && in(group::keys)) return read_key_item();
    ++position_;
    if (c == '(' && !in(group::keys)) {
      stack_.push_back(child_group(stack_, opening_word_));
    } else if (c == ')' && !stack_.empty()) {
      stack_.pop_back();
    } else if (c == '=' && in(group::button_action)) {
      stack_.back() = group::button_label;
    }
    opening_word_.clear();
    return true;
  }

  bool in(group g) const { return !stack_.empty() && stack_.back() == g; }

  bool stop(place_kind kind, std::size_t word_start) {
    result_ = {kind, word_start};
    return false;
  }

  bool skip_remark() {
    position_ = line_end(position_);
    return position_ < offset_ || stop(place_kind::nothing, offset_);
  }

  bool skip_quoted(unsigned char quote) {
    std::size_t i = position_ + 1;
    const std::size_t end = line_end(i);
    while (i < end) {
      if (static_cast<unsigned char>(source_[i]) == quote) {
        if (i + 1 < end && static_cast<unsigned char>(source_[i + 1]) == quote) {
          i += 2;
          continue;
        }
        break;
      }
      ++i;
    }
    if (offset_ <= i) return stop(place_kind::nothing, offset_);
    position_ = i + 1;
    opening_word_.clear();
    return true;
  }

  bool read_word() {
    const std::size_t start = position_;
    std::string word;
    while (position_ < source_.size() && is_name_char(low(position_))) {
      const unsigned char c = low(position_++);
      word.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    if (offset_ <= position_) return stop(kind_inside(stack_), start);
    // A number opens nothing.
    opening_word_ = is_name_start(low(start)) ? std::move(word) : std::string();
    return true;
  }

  bool read_key_item() {
    const std::size_t start = position_ + 1;
    std::size_t end = start;
    while (end < source_.size() && source_[end] != ']' && source_[end] != '\n') ++end;
    if (offset_ <= end) return stop(place_kind::key_name, start);
    position_ = end + 1;
    return true;
  }

  std::string_view source_;
  std::size_t offset_;
  std::size_t position_ = 0;
  std::vector<group> stack_;
  std::string opening_word_;  // the word before the blanks at the position, folded
  cursor_context result_;
};

}  // namespace

cursor_context context_at(std::string_view source, std::size_t offset) {
  return context_reader(source, offset).read();
}

}  // namespace kvr::lsp
