/*
 * Writes random menu sources that use the language's statements, clauses and spellings widely
 * while keeping to its rules. A builder first decides on all definitions and their labels, so that
 * any statement can refer to any label, before or after its definition. It then writes the
 * definitions in random order with option and mouse statements between them, and last adds
 * statements that undo forbidden option settings. Everything is written as tokens through
 * source_text, which picks what stands between them. All choices draw from the generator's one
 * random engine, so its state decides the source.
 */
#include "tests/support/source_generator.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "language/clause_tables.h"
#include "language/key_tables.h"
#include "language/keystrokes.h"
#include "language/keyword_tables.h"
#include "language/keywords.h"

namespace test_support {

namespace {

using codes = std::vector<std::uint16_t>;

// Refers to the caller's engine instead of copying it, so every draw moves that engine on and the
// engine must outlive this object. The standard leaves the algorithms of the distribution and the
// shuffle open, so another standard library may give another source for the same seed.
class dice {
 public:
  explicit dice(std::mt19937_64& random) : random_(random) {}

  // Both ends are included, and low must not be above high.
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return between(0, 99) < percent; }
  // Up to `usual` most of the time, now and then up to `most`.
  int count(int usual, int most) { return chance(90) ? between(0, usual) : between(0, most); }
  // The range must not be empty, or the upper bound would be -1. The result refers into the range,
  // so one picked from a temporary must be used or copied within the same expression.
  template <typename Range>
  const auto& pick(const Range& range) {
    return range[static_cast<std::size_t>(between(0, static_cast<int>(std::size(range)) - 1))];
  }
  template <typename Range>
  void shuffle(Range& range) {
    std::shuffle(std::begin(range), std::end(range), random_);
  }

 private:
  std::mt19937_64& random_;
};

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether two tokens written together would read as one: two names, or two
// quoted texts whose quotes would read as one doubled quote.
bool runs_on(char last, char first) {
  // For example, 'ab' directly followed by 'cd' would be read as the single text ab'cd.
  return (is_name_char(last) && is_name_char(first)) ||
         (last == first && (first == '\'' || first == '"'));
}

// The scanner reads lines in pieces of 254 bytes; no token may straddle one.
constexpr std::size_t longest_line = 200;

// Tokens joined by whatever may stand between them: blanks, tabs and other
// control characters, line ends of either kind, ";" comments, or nothing
// where two tokens cannot run into one another.
class source_text {
 public:
  explicit source_text(dice& d) : dice_(d) {}

  // The text must not be empty, because its first character decides whether a blank is needed. The
  // length is added after separate(), which may have begun a new line and reset the count.
  void token(std::string_view text) {
    if (!text_.empty()) separate(runs_on(text_.back(), text.front()), text.size());
    text_ += text;
    line_length_ += text.size();
  }
  bool empty() const { return text_.empty(); }
  // Half of the sources end without a line end, so the last token may touch the end of the file.
  // The text is moved out, so this is called once, at the end.
  std::string take() {
    text_ += dice_.chance(50) ? "\n" : "";
    return std::move(text_);
  }

 private:
  void separate(bool blank_needed, std::size_t coming);
  void new_line(std::string_view line_end) {
    text_ += line_end;
    line_length_ = static_cast<std::size_t>(dice_.count(1, 8));
    text_.append(line_length_, ' ');
  }

  dice& dice_;
  std::string text_;
  std::size_t line_length_ = 0;
};

// Breaks the line first if the coming token would pass the limit: 150 characters and a token of 60
// make 210, more than 200. Otherwise about half of the gaps are one blank, and the rest are spread
// over the other separators.
void source_text::separate(bool blank_needed, std::size_t coming) {
  if (line_length_ + coming > longest_line) return new_line("\n");
  const int choice = dice_.between(0, 99);
  if (choice < 50) {
    text_ += ' ';
  } else if (choice < 65) {
    // Nothing is written if the tokens can touch, as in "menu(", so the scanner also meets tokens
    // without a gap.
    if (blank_needed) text_ += ' ';
  } else if (choice < 78) {
    new_line("\n");
  } else if (choice < 82) {
    new_line("\r\n");
  } else if (choice < 87) {
    text_ += dice_.pick(std::array{'\t', '\f', '\v', '\r'});
  } else if (choice < 92) {
    text_ += "  ; ";
    for (int i = dice_.count(20, 60); i > 0; --i) {
      // Neither range holds a line end or 1Ah, so the comment runs on to the line end written
      // below. Without that line end it would swallow the next token.
      text_ += static_cast<char>(dice_.chance(90) ? dice_.between(0x20, 0x7E)
                                                  : dice_.between(0x80, 0xFF));
    }
    new_line("\n");
  } else {
    new_line("\n\n");
  }
  // Counts the one separating character. Where nothing was written or a new line was begun, the
  // count is one too high, which only makes the next break come earlier.
  ++line_length_;
}

// The values index labels_ and the initials in build(), so all three must keep the same order.
enum class kind { cursor, button, menu };

struct definition {
  kind what;
  // Empty for a definition without a label, which no statement can refer to.
  std::optional<std::string> label;
};

// The tracked option words that the end of the source checks.
struct final_options {
  // Zero means that no fixed position is in force, and the point is then not checked.
  std::int16_t position = 0;
  std::int16_t column = 0;
  std::int16_t row = 0;
  bool novice = false;
  bool expert = false;
};

// Builds one source and is then used up. The content methods write through the spelling methods,
// which choose among equivalent ways to write the same thing.
class source_builder {
 public:
  source_builder(std::mt19937_64& random, int most_definitions)
      : dice_(random), out_(dice_), most_definitions_(most_definitions) {}
  std::string build();

 private:
  // Spelling.
  void keyword(std::string_view word);
  void number(int value);
  void text(std::size_t longest);
  void keystrokes(const codes& sequence);
  void key_item(std::uint16_t code);
  void comma() {
    if (dice_.chance(50)) out_.token(",");
  }
  void reference(const std::string& label);

  // Content.
  std::string new_label(char initial);
  std::uint16_t random_code();
  const codes& sequence();
  const std::string* label_of(kind what);

  // Statements.
  void definition_statement(const definition& d);
  void cursor_statement();
  void button_statement();
  void menu_statement();
  void menu_item();
  void actions();
  void mouse_statement();
  void option_statement();
  void flag_statement(std::string_view word, bool& value);
  void global_position();
  void position_point(bool global);
  void settle_options();

  // Must stay declared before out_, which is constructed with a reference to it.
  dice dice_;
  source_text out_;
  int most_definitions_;
  std::vector<std::string> labels_[3];
  std::vector<std::string> folded_;  // first 12 characters of every label, lower case
  // Grows while the source is written; a reference into it lasts only until the next sequence is
  // added.
  std::vector<codes> pool_;          // sequences used more than once
  // Mirrors the option statements as they are written, later ones replacing earlier ones, so that
  // settle_options() knows the state at the end.
  final_options options_;
};

// One keyword in ten is all upper case, one in ten has its letters mixed, and the others stay as
// the tables spell them.
void source_builder::keyword(std::string_view word) {
  std::string spelled(word);
  const int style = dice_.between(0, 9);
  for (char& c : spelled) {
    const bool upper = style == 0 || (style == 1 && dice_.chance(50));
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  out_.token(spelled);
}

// Signs and digits as read_number takes them: any run of signs, blanks
// between them, and 16-bit values that wrap.
void source_builder::number(int value) {
  // For example, -5 may become "65531", "-5", "- 5", "+-5" or "-+ 5", and 7 may become "7", "--7"
  // or "+007". All are the same 16-bit value.
  const int choice = dice_.between(0, 9);
  std::string spelled;
  if (value < 0 && choice == 0) {
    spelled = std::to_string(value + 65536);
  } else if (value < 0) {
    spelled = std::string(dice_.pick(std::array{"-", "- ", "+-", "-+ "})) + std::to_string(-value);
  } else if (choice == 1) {
    spelled = "--" + std::to_string(value);
  } else if (choice == 2) {
    spelled = "+00" + std::to_string(value);
  } else {
    spelled = std::to_string(value);
  }
  out_.token(spelled);
}

char text_char(dice& d) {
  const int choice = d.between(0, 99);
  if (choice < 70) return static_cast<char>(d.between(0x20, 0x7E));
  // Characters that mean something to the scanner outside a text come up more often than chance
  // would bring them, to show that they mean nothing inside one.
  if (choice < 82) return d.pick(std::string_view("'\"$;[]()&"));
  if (choice < 92) return static_cast<char>(d.between(0x80, 0xFF));
  // Control characters, but none that ends a line or the file.
  const char c = static_cast<char>(d.between(0x01, 0x1F));
  // 1Ah is the DOS end-of-file character. Zero needs no check, as no range here starts below 1.
  return c == '\n' || c == 0x1A ? '\t' : c;
}

// A quote of the enclosing kind is doubled: it's becomes 'it''s' in single quotes but stays "it's"
// in double quotes.
std::string quote(std::string_view content, char quote_char) {
  std::string result(1, quote_char);
  for (const char c : content) {
    result += c;
    if (c == quote_char) result += c;
  }
  return result + quote_char;
}

void source_builder::text(std::size_t longest) {
  std::string content;
  // The limit applies to the content, so doubled quotes and the enclosing pair come on top of it.
  // A count of zero gives an empty text.
  for (int i = dice_.count(12, static_cast<int>(longest)); i > 0; --i) content += text_char(dice_);
  out_.token(quote(content, dice_.chance(50) ? '\'' : '"'));
}

// Every spelling of a code: by key name, in decimal or hexadecimal (with
// leading zeros, letters of either case, and digits that wrap away).
void source_builder::key_item(std::uint16_t code) {
  // One code may have several names, so all of them are collected and each can be chosen. Without
  // a name the code is always written as a number.
  std::vector<std::string_view> names;
  for (const kvr::key_name& key : kvr::key_name_table) {
    if (key.code == code) names.push_back(key.name);
  }
  out_.token("[");
  const int choice = dice_.between(0, 9);
  if (!names.empty() && choice < 6) {
    keyword(dice_.pick(names));
    out_.token("]");
    return;
  }
  std::string digits;
  if (choice % 2 == 0) {
    // Adding a multiple of 65536 leaves the low 16 bits alone: 65 + 2 * 65536 is 131137, which is
    // 65 again after wrapping.
    const long value = code + (dice_.chance(10) ? 65536L * dice_.between(1, 3) : 0);
    digits = std::string(dice_.chance(50) ? "&d" : "&D") + std::string(dice_.count(0, 3), '0') +
             std::to_string(value);
  } else {
    // Upper-case digits come first and lower-case ones 16 places later, so adding 16 to an index
    // changes only the case.
    static constexpr std::string_view hex = "0123456789ABCDEF0123456789abcdef";
    digits = dice_.chance(50) ? "&h" : "&H";
    // A fifth digit in front is shifted out of the 16 bits.
    const bool wrapped = dice_.chance(10);
    if (wrapped) digits += hex[static_cast<std::size_t>(dice_.between(1, 31))];
    const bool lower = dice_.chance(30);
    for (int shift = 12; shift >= 0; shift -= 4) {
      const std::size_t digit = (code >> shift) & 0xF;
      // Leading zeros are dropped or kept at random: 0041h may become &h41, &h041 or &h0041. Once
      // a digit stands after the prefix, later zeros must stay, and the last digit is written even
      // for code 0. With a fifth digit in front all four must follow, or it would remain within
      // the 16 bits.
      if (wrapped || digits.size() > 2 || digit != 0 || shift == 0 || dice_.chance(50)) {
        digits += hex[digit + (lower ? 16 : 0)];
      }
    }
  }
  out_.token(digits + "]");
}

// A sequence in parentheses, each code spelt one of the ways that gives it:
// characters quoted in runs, or plain, or key items.
void source_builder::keystrokes(const codes& sequence) {
  out_.token("(");
  std::string run;
  char run_quote = '\'';
  // Ends the current quoted run. It must come before anything else is written, or the collected
  // characters would end up behind keys that follow them.
  const auto flush = [&] {
    if (!run.empty()) out_.token(quote(run, run_quote));
    run.clear();
  };
  for (const std::uint16_t code : sequence) {
    const auto c = static_cast<unsigned char>(code & 0xFF);
    // Only a code that its low byte alone reproduces can be written as a character. The same byte
    // with another high byte needs a key item.
    const bool character = c != 0 && kvr::character_keystroke(c) == code;
    const bool quotable = character && c != '\n' && c != 0x1A;
    // Left out are blanks and the characters that would end the sequence, open a key item, start a
    // comment or open a text.
    const bool plain =
        character && c > 0x20 && c < 0x7F &&
        std::string_view(")[;'\"").find(static_cast<char>(c)) == std::string_view::npos;
    const int choice = dice_.between(0, 9);
    // A character that can stand plain is quoted in six cases of ten, plain in two and a key item
    // in two. One that cannot, such as ")", is quoted in eight.
    if (quotable && (choice < 6 || (!plain && choice < 8))) {
      if (run.empty()) run_quote = dice_.chance(50) ? '\'' : '"';
      run += static_cast<char>(c);
      // Splits a run into neighbouring texts that must read like one. If both have the same
      // quotes, source_text puts a separator between them.
      if (dice_.chance(20)) flush();
    } else if (plain && choice < 8) {
      flush();
      out_.token(std::string(1, static_cast<char>(c)));
    } else {
      flush();
      key_item(code);
    }
  }
  flush();
  out_.token(")");
}

std::uint16_t source_builder::random_code() {
  const int choice = dice_.between(0, 99);
  if (choice < 40)
    return kvr::character_keystroke(static_cast<unsigned char>(dice_.between(0x20, 0x7E)));
  if (choice < 65) return dice_.pick(kvr::key_name_table).code;
  if (choice < 75)
    return kvr::character_keystroke(static_cast<unsigned char>(dice_.between(0x01, 0x1F)));
  if (choice < 85)
    return kvr::character_keystroke(static_cast<unsigned char>(dice_.between(0x7F, 0xFF)));
  // Any 16-bit value, including ones that no character or key name stands for, which can be
  // written only as numbers.
  return static_cast<std::uint16_t>(dice_.between(0, 0xFFFF));
}

// Often one used before, so that definitions share keystroke blocks.
const codes& source_builder::sequence() {
  // The result refers into pool_, so it must be used before the next call, which may add a
  // sequence and move the others.
  if (!pool_.empty() && dice_.chance(55)) return dice_.pick(pool_);
  codes fresh;
  // One fresh sequence in 25 has the greatest length allowed. The others are mostly zero to four
  // codes long, and zero gives empty parentheses.
  const int length = dice_.chance(4) ? int{kvr::max_keystrokes} : dice_.count(4, 15);
  for (int i = 0; i < length; ++i) fresh.push_back(random_code());
  pool_.push_back(std::move(fresh));
  return pool_.back();
}

// A name no other label shares in its first 12 characters, and no word that
// would be read as a keyword where a label stands.
std::string source_builder::new_label(char initial) {
  static constexpr std::string_view name_chars =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  // Draws again until a name is free. The initials c, b and m can lead to words such as "menu", so
  // a clash with a keyword is possible.
  for (;;) {
    std::string name(1, initial);
    for (int i = dice_.count(5, 16); i > 0; --i) name += dice_.pick(name_chars);
    std::string folded = name;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool taken = false;
    for (const kvr::statement_keyword& s : kvr::statement_table) taken |= folded == s.keyword;
    for (const kvr::combination_keyword& c : kvr::combination_keywords)
      taken |= folded == c.keyword;
    // The keywords are compared before this cut, since a keyword of more than 12 characters could
    // not match afterwards. The minimum keeps shorter names from being padded with zero bytes.
    folded.resize(std::min<std::size_t>(folded.size(), 12));
    taken |= std::find(folded_.begin(), folded_.end(), folded) != folded_.end();
    if (taken) continue;
    folded_.push_back(folded);
    return name;
  }
}

// Null if no definition of that kind has a label. The pointer stays good while statements are
// written, because build() fills labels_ before the first of them.
const std::string* source_builder::label_of(kind what) {
  const auto& labels = labels_[static_cast<int>(what)];
  return labels.empty() ? nullptr : &dice_.pick(labels);
}

// As the definition spells it, or in other letter cases, or (for a long name)
// with other characters after the twelve that count.
void source_builder::reference(const std::string& label) {
  std::string spelled = label;
  if (dice_.chance(30)) {
    for (char& c : spelled) {
      if (dice_.chance(50)) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  // "mainmenu_for_lotus" may be referred to as "mainmenu_for_x9". This cannot hit another label,
  // as new_label() keeps the first 12 characters unique.
  if (spelled.size() > 12 && dice_.chance(30)) spelled = spelled.substr(0, 12) + "_x9";
  out_.token(spelled);
}

void source_builder::definition_statement(const definition& d) {
  if (d.label) {
    // The colon belongs to the token, so no separator can come between it and the label.
    out_.token(*d.label + ":");
    // A position statement passes the label on to the next definition.
    if (dice_.chance(8)) global_position();
  }
  switch (d.what) {
    case kind::cursor:
      return cursor_statement();
    case kind::button:
      return button_statement();
    case kind::menu:
      return menu_statement();
  }
}

// Directions in any order; a direction given twice keeps its later sequence,
// which may be one that other definitions use.
void source_builder::cursor_statement() {
  keyword(kvr::statement_words::cursor);
  out_.token("(");
  static constexpr std::array directions{
      kvr::cursor_clause_words::up, kvr::cursor_clause_words::down, kvr::cursor_clause_words::left,
      kvr::cursor_clause_words::right};
  enum clause_kind { direction_clause, sensitivity_clause, hysteresis_clause };
  // The clauses are collected first so that they can be shuffled. The number is an index into the
  // directions and has no meaning for the other two kinds.
  std::vector<std::pair<clause_kind, std::size_t>> clauses;
  for (std::size_t d = 0; d < directions.size(); ++d) {
    if (!dice_.chance(55)) continue;
    for (int times = dice_.chance(20) ? dice_.between(2, 3) : 1; times > 0; --times) {
      clauses.emplace_back(direction_clause, d);
    }
  }
  if (dice_.chance(25)) clauses.emplace_back(sensitivity_clause, 0);
  if (dice_.chance(25)) clauses.emplace_back(hysteresis_clause, 0);
  dice_.shuffle(clauses);
  for (const auto& [clause, direction] : clauses) {
    if (clause == direction_clause) {
      keyword(directions[direction]);
      keystrokes(sequence());
    } else {
      keyword(clause == sensitivity_clause ? kvr::cursor_clause_words::sensitivity
                                           : kvr::cursor_clause_words::hysteresis);
      out_.token("(");
      // A value of 0 takes the option's; a hysteresis never ends below 1.
      const bool sensitivity = clause == sensitivity_clause;
      number(sensitivity ? dice_.between(-40, 60) : dice_.between(0, 6));
      comma();
      number(sensitivity ? dice_.between(-40, 60) : dice_.between(0, 6));
      out_.token(")");
    }
    comma();
  }
  out_.token(")");
}

void source_builder::actions() {
  for (int n = dice_.count(2, 6); n > 0; --n) {
    const int choice = dice_.between(0, 99);
    const std::string* label = nullptr;
    // Without a label of the chosen kind the later branches are tried in turn, since a choice
    // below 30 is also below 45 and 60. A source without labels therefore gets keystrokes only,
    // which need none.
    if (choice < 30 && (label = label_of(kind::menu))) {
      keyword(kvr::action_clause_words::menu);
      out_.token("(");
      reference(*label);
      out_.token(")");
    } else if (choice < 45 && (label = label_of(kind::cursor))) {
      keyword(kvr::action_clause_words::cursor);
      out_.token("(");
      reference(*label);
      out_.token(")");
    } else if (choice < 60 && (label = label_of(kind::button))) {
      keyword(kvr::action_clause_words::button);
      out_.token("(");
      // The combination in front of the label is optional, so both forms are written.
      if (dice_.chance(60)) {
        keyword(dice_.pick(kvr::combination_keywords).keyword);
        out_.token("=");
      }
      reference(*label);
      out_.token(")");
    } else {
      keyword(kvr::action_clause_words::keys);
      keystrokes(sequence());
    }
    comma();
  }
}

void source_builder::button_statement() {
  keyword(kvr::statement_words::button);
  out_.token("(");
  actions();
  out_.token(")");
}

// Texts leave room for the frame: a line is at most 80 characters wide.
constexpr std::size_t longest_menu_text = 76;

void source_builder::menu_item() {
  keyword(kvr::menu_clause_words::item);
  out_.token("(");
  if (dice_.chance(85)) text(longest_menu_text);
  comma();
  actions();
  out_.token(")");
}

void source_builder::menu_statement() {
  keyword(kvr::statement_words::menu);
  out_.token("(");
  enum clause_kind { item, title, footer, width, position };
  // The added one guarantees a menu at least one item; the greatest number is 22.
  std::vector<clause_kind> clauses(static_cast<std::size_t>(dice_.count(4, 21) + 1), item);
  if (dice_.chance(60)) clauses.push_back(title);
  if (dice_.chance(3)) clauses.push_back(title);  // a warning: the later one stands
  if (dice_.chance(40)) clauses.push_back(footer);
  if (dice_.chance(15)) clauses.push_back(width);
  if (dice_.chance(20)) clauses.push_back(position);
  // Clauses may come in any order, so a title or footer can stand between items.
  dice_.shuffle(clauses);
  for (const clause_kind clause : clauses) {
    switch (clause) {
      case item:
        menu_item();
        break;
      case title:
      case footer:
        keyword(clause == title ? kvr::menu_clause_words::title : kvr::menu_clause_words::footer);
        out_.token("(");
        if (dice_.chance(90)) text(longest_menu_text);
        out_.token(")");
        break;
      case width:
        keyword(kvr::menu_clause_words::width);
        out_.token("(");
        number(dice_.between(-10, 80));
        out_.token(")");
        break;
      case position:
        keyword(kvr::menu_clause_words::position);
        position_point(false);
        break;
    }
    comma();
  }
  out_.token(")");
}

void source_builder::mouse_statement() {
  const std::string* cursor = label_of(kind::cursor);
  const std::string* button = label_of(kind::button);
  // Without this return the loop below would never end, as no entry could be written. It also
  // keeps an empty mouse statement out of the source.
  if (!cursor && !button) return;
  keyword(kvr::statement_words::mouse);
  out_.token("(");
  bool any = false;
  // Goes round again only if chance left out every entry, so the statement has at least one.
  while (!any) {
    if (cursor && dice_.chance(60)) {
      keyword(kvr::mouse_cursor_keyword);
      out_.token("(");
      // Draws a label anew; the pointer fetched at the top only tells that there is one.
      reference(*label_of(kind::cursor));
      out_.token(")");
      comma();
      any = true;
    }
    for (const kvr::combination_keyword& c : kvr::combination_keywords) {
      // An entry given twice takes the later label.
      for (int times = dice_.chance(5) ? 2 : 1; button && times > 0 && dice_.chance(30); --times) {
        keyword(c.keyword);
        out_.token("(");
        reference(*label_of(kind::button));
        out_.token(")");
        comma();
        any = true;
      }
    }
  }
  out_.token(")");
}

// An anchor, then its point in parentheses; a menu's own anchor cannot be
// the plain "center".
void source_builder::position_point(bool global) {
  out_.token("(");
  // Kept as a pointer so that a menu's own position can draw again until the anchor is allowed.
  const kvr::anchor_keyword* anchor = &dice_.pick(kvr::anchor_keywords);
  while (!global && anchor->keyword == "center") anchor = &dice_.pick(kvr::anchor_keywords);
  keyword(anchor->keyword);
  out_.token("(");
  // Global points off the screen are settled at the end of the source.
  const int column = dice_.chance(85) ? dice_.between(0, 80) : dice_.between(-300, 300);
  const int row = dice_.chance(85) ? dice_.between(0, 25) : dice_.between(-300, 300);
  number(column);
  comma();
  number(row);
  out_.token(")");
  out_.token(")");
  if (global)
    options_ = {anchor->code, static_cast<std::int16_t>(column), static_cast<std::int16_t>(row),
                options_.novice, options_.expert};
}

void source_builder::global_position() {
  keyword(kvr::statement_words::position);
  position_point(true);
}

// The value drawn goes back through the reference: novice and expert mode pass their tracked
// field, the others a local that is dropped or used at once.
void source_builder::flag_statement(std::string_view word, bool& value) {
  keyword(word);
  out_.token("(");
  value = dice_.chance(50);
  keyword(kvr::flag_word(value));
  out_.token(")");
}

void source_builder::option_statement() {
  bool ignored = false;
  switch (dice_.between(0, 11)) {
    case 0:
    case 1: {
      const bool sensitivity = dice_.chance(50);
      keyword(sensitivity ? kvr::statement_words::sensitivity : kvr::statement_words::hysteresis);
      out_.token("(");
      // A missing value is the default; a hysteresis is at least 1.
      if (dice_.chance(80)) number(sensitivity ? dice_.between(-20, 50) : dice_.between(1, 9));
      comma();
      if (dice_.chance(80)) number(sensitivity ? dice_.between(-20, 50) : dice_.between(1, 9));
      out_.token(")");
      return;
    }
    case 2:
      return flag_statement(kvr::statement_words::reversevideo, ignored);
    case 3:
      flag_statement(kvr::statement_words::fixedmenu, ignored);
      // Changes the anchor only. The column and row of an earlier position or menucenter statement
      // stay and count again once the menu is fixed.
      options_.position = ignored ? kvr::anchor_center : 0;
      return;
    case 4:
      return global_position();
    case 5:
      keyword(kvr::statement_words::menucenter);
      out_.token("(");
      // Sets only the point and leaves the anchor, so a point off the screen does no harm unless
      // the menu is fixed by the end.
      options_.column = static_cast<std::int16_t>(dice_.chance(85) ? dice_.between(0, 80)
                                                                   : dice_.between(-99, 300));
      options_.row = static_cast<std::int16_t>(dice_.chance(85) ? dice_.between(0, 25)
                                                                : dice_.between(-99, 300));
      number(options_.column);
      comma();
      number(options_.row);
      out_.token(")");
      return;
    case 6:
      return flag_statement(kvr::statement_words::enablebeep, ignored);
    case 7:
      return flag_statement(kvr::statement_words::enablekbdint, ignored);
    case 8:
      return flag_statement(kvr::statement_words::novicemode, options_.novice);
    case 9:
      return flag_statement(kvr::statement_words::expertmode, options_.expert);
    case 10:
      keyword(kvr::statement_words::exitmenu);
      out_.token("(");
      if (dice_.chance(80)) text(longest_menu_text);
      out_.token(")");
      return;
    default:
      keyword(kvr::statement_words::comment);
      out_.token("(");
      if (dice_.chance(90)) text(kvr::max_text_length);
      out_.token(")");
      return;
  }
}

// What the end of the source checks: not both modes, and a fixed menu point
// on the screen.
void source_builder::settle_options() {
  // A later statement replaces an earlier one, so switching novice mode off here is enough, and
  // expert mode stays on.
  if (options_.novice && options_.expert) {
    keyword(kvr::statement_words::novicemode);
    out_.token("(");
    keyword(kvr::flag_word(false));
    out_.token(")");
  }
  const bool on_screen =
      options_.column >= 0 && options_.column <= 80 && options_.row >= 0 && options_.row <= 25;
  // A point of (200, 10) with a fixed menu gets a closing statement that switches the fixing off.
  // Columns 0 to 80 and rows 0 to 25 count as on the screen, both ends included.
  if (options_.position != 0 && !on_screen) {
    keyword(kvr::statement_words::fixedmenu);
    out_.token("(");
    keyword(kvr::flag_word(false));
    out_.token(")");
  }
}

std::string source_builder::build() {
  // With a limit of 20 there are usually 0 to 10 definitions and now and then up to 20. None at
  // all is possible.
  std::vector<definition> definitions(
      static_cast<std::size_t>(dice_.count(most_definitions_ / 2, most_definitions_)));
  static constexpr char initials[] = {'c', 'b', 'm'};
  for (definition& d : definitions) {
    const int choice = dice_.between(0, 99);
    // About a quarter are cursors, 35 in 100 are buttons and the remaining 40 are menus.
    d.what = choice < 25 ? kind::cursor : choice < 60 ? kind::button : kind::menu;
    // Unlabeled definitions are warned about, and nothing can refer to them.
    if (dice_.chance(85)) {
      const auto k = static_cast<std::size_t>(d.what);
      d.label = new_label(dice_.chance(80) ? initials[k] : '_');
      labels_[k].push_back(*d.label);
    }
  }
  dice_.shuffle(definitions);
  const int mice = dice_.chance(85) ? 1 : dice_.between(0, 2);
  std::vector<int> mouse_places;
  for (int i = 0; i < mice; ++i) {
    // The upper end stands for the place after the last definition: with three definitions the
    // places are 0 to 3.
    mouse_places.push_back(dice_.between(0, static_cast<int>(definitions.size())));
  }
  // Runs one step past the last definition, so that options and mouse statements can also close
  // the source. The check before definition_statement() covers that extra step.
  for (std::size_t i = 0; i <= definitions.size(); ++i) {
    for (int n = dice_.count(1, 4); n > 0; --n) option_statement();
    for (const int place : mouse_places) {
      if (place == static_cast<int>(i)) mouse_statement();
    }
    if (i < definitions.size()) definition_statement(definitions[i]);
  }
  // A source needs one statement.
  if (out_.empty()) option_statement();
  // Must come after every other statement, including the fallback above, because each of them may
  // still change the tracked options.
  settle_options();
  return out_.take();
}

}  // namespace

// Each source gets a fresh builder, so labels, shared sequences and options do not carry over.
// Only the engine goes on from where the last source left it.
std::string source_generator::next() { return source_builder(random_, most_definitions_).build(); }

}  // namespace test_support
