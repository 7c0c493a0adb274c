// The global option statements, exitmenu and comment.
#include <optional>

#include "language/clause_tables.h"
#include "language/keystrokes.h"
#include "language/report_notes.h"
#include "language/source_advice.h"
#include "language/statement_parsers.h"

namespace kvr {

namespace {

// "( [n] [,] [n] )": a missing number takes the word's default.
void read_number_pair(parser& p, option_word x, option_word y) {
  p.scan.open_group();
  // The fallback is the built-in default and not the value now in force: after "(5 7)", a second
  // statement with "(6)" puts the second word back to its default. A negative number is held as
  // its 16-bit pattern, -1 as 65535, and signed_word turns it back.
  p.defs.options[x] = static_cast<std::uint16_t>(p.scan.read_number().value_or(default_options[x]));
  // The comma is optional but also marks an empty first place: "( , 5 )" leaves the first word at
  // its default and sets the second to 5.
  p.scan.accept_literal(",");
  p.defs.options[y] = static_cast<std::uint16_t>(p.scan.read_number().value_or(default_options[y]));
  p.scan.close_group();
}

// The flag word at the position, consumed; none when no flag word stands there.
std::optional<bool> read_flag_value(parser& p) {
  const int found = p.scan.accept_word(flag_index);
  if (found == flag_index.not_found) return std::nullopt;
  return flag_keywords[static_cast<std::size_t>(found)].value;
}

// "( yes )" sets the word to `yes_value`, "( no )" to 0.
void read_flag(parser& p, option_word word, std::uint16_t yes_value) {
  // After a word that is neither flag the option keeps its earlier value, and the group is closed
  // all the same.
  p.scan.open_group();
  if (const std::optional<bool> flag = read_flag_value(p)) {
    p.defs.options[word] = *flag ? yes_value : 0;
  } else {
    p.error_at_cursor("Invalid Flag - `Yes' or `No' expected");
    if constexpr (notes_built) {
      const table_words<flag_keyword> words(flag_keywords, &flag_keyword::keyword);
      note_expected(p, {"the option takes", words});
    }
  }
  p.scan.close_group();
}

// When no number is found the target is left alone, so callers load it with the present value
// beforehand.
void store_number(parser& p, std::int16_t& target, text_view missing_message) {
  if (const auto number = p.scan.read_number()) {
    target = *number;
  } else {
    p.error_at_cursor(missing_message);
  }
}

// The anchor words, "center" among them only where it is allowed.
class anchor_words final : public word_choices {
 public:
  // Keeps the table's order and leaves out only "center" when it is not allowed. The array has
  // room for the whole table, so size_ and not the array's size tells how many words are valid.
  anchor_words(std::span<const anchor_keyword> anchors, bool center_allowed) {
    for (const anchor_keyword& anchor : anchors) {
      if (center_allowed || anchor.keyword != center_keyword) words_[size_++] = anchor.keyword;
    }
  }
  std::size_t size() const override { return size_; }
  std::string_view word(std::size_t index) const override { return words_[index]; }

 private:
  std::array<std::string_view, anchor_keywords.size()> words_{};
  std::size_t size_ = 0;
};

// Undoes the cast to the unsigned option word, so that 65535 reads as -1 and comparisons with 1
// work for negative values.
std::int16_t signed_word(const option_block& options, option_word word) {
  return static_cast<std::int16_t>(options[word]);
}

}  // namespace

// Reads "( word ( column , row ) )" and writes through the point into the caller's variables. Each
// part that fails is reported and leaves its variable unchanged, and reading goes on with the next
// part.
void read_position_clause(parser& p, bool center_allowed, anchor_point point) {
  p.scan.open_group();
  // The word is only peeked at and consumed once it is known and allowed, so an error points at
  // its start.
  const std::string_view word = p.scan.peek_word();
  const int found = anchor_index.find(word);
  const anchor_keyword* anchor =
      found == anchor_index.not_found ? nullptr : &anchor_keywords[static_cast<std::size_t>(found)];
  // A known but disallowed "center" is treated like an unknown word and gets the same error.
  if (anchor && anchor->keyword == center_keyword && !center_allowed) anchor = nullptr;
  if (anchor) {
    p.scan.advance(word.size());
    point.code = anchor->code;
  } else {
    p.error_at_cursor("Invalid position keyword");
    if constexpr (notes_built) {
      // A menu's own position knows every anchor but "center".
      const auto anchors = std::span(anchor_keywords);
      const anchor_words words(anchors, center_allowed);
      note_expected(p, {"a position takes", words});
    }
  }
  p.scan.open_group();
  store_number(p, point.column, "Invalid column position");
  p.scan.accept_literal(",");
  store_number(p, point.row, "Invalid row position");
  p.scan.close_group();
  p.scan.close_group();
}

void parse_sensitivity(parser& p) { read_number_pair(p, x_sensitivity, y_sensitivity); }

void parse_hysteresis(parser& p) {
  read_number_pair(p, x_hysteresis, y_hysteresis);
  const option_block& options = p.defs.options;
  // The pair is already stored when it is checked, so a bad value is reported but stays in the
  // options. The comparison must be signed: as an unsigned word, -1 would be 65535 and pass.
  if (signed_word(options, x_hysteresis) < 1 || signed_word(options, y_hysteresis) < 1) {
    p.error_at_cursor("Hysteresis values must be greater than 0");
  }
}

void parse_reversevideo(parser& p) { read_flag(p, reverse_video, 1); }
// Writes the same option word as the position statement, so whichever comes later in the source
// decides. "no" sets the anchor code to 0.
void parse_fixedmenu(parser& p) { read_flag(p, menu_position, anchor_center); }
void parse_enablebeep(parser& p) { read_flag(p, enable_beep, 1); }
void parse_enablekbdint(parser& p) { read_flag(p, enable_kbd_int, 1); }
void parse_novicemode(parser& p) { read_flag(p, novice_mode, 1); }
void parse_expertmode(parser& p) { read_flag(p, expert_mode, 1); }

void parse_position(parser& p) {
  option_block& options = p.defs.options;
  // The clause fills signed variables while the options are unsigned words, so the values go
  // through locals. Starting from the present values means that a part that fails to read is
  // written back unchanged.
  std::int16_t code = signed_word(options, menu_position);
  std::int16_t column = signed_word(options, menu_column);
  std::int16_t row = signed_word(options, menu_row);
  read_position_clause(p, true, {code, column, row});
  options[menu_position] = static_cast<std::uint16_t>(code);
  options[menu_column] = static_cast<std::uint16_t>(column);
  options[menu_row] = static_cast<std::uint16_t>(row);
}

// Sets the same column and row words as the position statement but takes no anchor word and leaves
// the anchor code as it is.
void parse_menucenter(parser& p) {
  option_block& options = p.defs.options;
  std::int16_t column = signed_word(options, menu_column);
  std::int16_t row = signed_word(options, menu_row);
  p.scan.open_group();
  store_number(p, column, "No column definition");
  p.scan.accept_literal(",");
  store_number(p, row, "No row definition");
  p.scan.close_group();
  options[menu_column] = static_cast<std::uint16_t>(column);
  options[menu_row] = static_cast<std::uint16_t>(row);
}

void parse_exitmenu(parser& p) {
  p.scan.open_group();
  // An empty group leaves no exit text, and menus defined after it get an exit item without text.
  // Menus before it have already taken theirs.
  p.defs.exit_text = read_text(p);
  p.scan.close_group();
}

void parse_comment(parser& p) {
  p.scan.open_group();
  // The blanks are skipped first so that start points at the text itself. It must be taken before
  // read_text moves the scanner on, as the advice needs the place where the text began.
  p.scan.skip_blanks();
  const unsigned char* start = p.scan.rest();
  if (const stored_text text = read_text(p)) {
    advise_on_comment(p, start);
    if (comment_line* line = p.defs.comments.add()) line->text = text;
  }
  p.scan.close_group();
}

}  // namespace kvr
