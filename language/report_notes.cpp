/*
 * Adds explanatory notes to reports: what was found at the scanner's position, what was expected
 * there, the nearest known word and a group that may have been left open. The functions that
 * compose a note first ask whether notes are wanted, so the table searches are spared when nobody
 * reads them. They then describe the scanner's present item and hand a note object to the reports,
 * which has it write itself into a sink. They must be called while the scanner still stands at the
 * faulty item, since the description is taken from there.
 */
#include "language/report_notes.h"

#include <array>

#include "language/key_tables.h"
#include "language/keyword_tables.h"

namespace kvr {

namespace {

// A quoted text is named up to this many characters of it.
constexpr std::size_t found_text_shown = 40;

// The item at the scanner's position, as "found ..." names it.
class found_item {
 public:
  // Sorts the item by its first byte into a word, a quoted text, a single character or nothing,
  // and keeps a view of its bytes. The view points into the scanner's line, so the object must not
  // be used after the scanner moves to another line.
  explicit found_item(const scanner& scan) : end_of_source_(scan.end_of_source()) {
    const auto* at = reinterpret_cast<const char*>(scan.rest());
    // Outside quotes the scanner sees bytes beyond ASCII folded to 7 bits:
    // the line as read shows them as written.
    const std::string_view line = scan.source().source_line();
    const std::size_t column = scan.position_in_line();
    // The zero check keeps the end of the scanner's text from being taken for a character, and the
    // bounds check protects the read from the line as written.
    const bool beyond_ascii =
        at[0] != 0 && column < line.size() && static_cast<unsigned char>(line[column]) >= 0x80;
    if (beyond_ascii) at = line.data() + column;
    const auto first = static_cast<unsigned char>(at[0]);
    std::size_t length = 0;
    if (beyond_ascii) {
      kind_ = line.substr(column).starts_with(byte_order_mark) ? kind::byte_order_mark
                                                               : kind::character;
      // The bytes of one UTF-8 character stay together.
      length = 1;
      // A lead byte of 0xC0 or above draws in the continuation bytes behind it, up to four bytes
      // in all: C3 A9 is shown as one character. A byte such as 0x82, below 0xC0, stands alone, as
      // in a single-byte charset.
      while (first >= 0xC0 && length < 4 && column + length < line.size() &&
             (static_cast<unsigned char>(at[length]) & 0xC0) == 0x80) {
        ++length;
      }
    } else if (is_name_char(first)) {
      kind_ = kind::word;
      while (is_name_char(static_cast<unsigned char>(at[length]))) ++length;
    } else if (is_quote_char(first)) {
      kind_ = kind::text;
      length = 1;
      while (at[length] != 0 && at[length] != at[0]) ++length;
      // The closing quote belongs to the text when there is one. An unclosed text ends at the zero
      // byte, which is not counted.
      if (at[length] == at[0]) ++length;
    } else if (first != 0) {
      kind_ = kind::character;
      length = 1;
    }
    text_ = {at, length};
  }

  // The word found, empty when none was.
  std::string_view word() const { return kind_ == kind::word ? text_ : std::string_view{}; }
  bool end() const { return kind_ == kind::none; }
  // Both parts are needed: the scanner may report the end of the source while an item still stands
  // at its position.
  bool end_of_source() const { return end() && end_of_source_; }

  void write(text_sink& out) const {
    switch (kind_) {
      case kind::none:
        out.write(end_of_source_ ? "the end of the source" : "the end of the line");
        return;
      case kind::byte_order_mark:
        out.write("a UTF-8 byte-order mark");
        return;
      case kind::text:
        out.write("the text ");
        // The size includes the quotes, so 39 characters between quotes make 41 bytes and are cut
        // to the first 40, followed by "...".
        if (text_.size() > found_text_shown) {
          out.write(text_.substr(0, found_text_shown));
          out.write("...");
        } else {
          out.write(text_);
        }
        return;
      default:
        out.write("'");
        out.write(text_);
        out.write("'");
    }
  }

 private:
  enum class kind { none, word, text, character, byte_order_mark };
  kind kind_ = kind::none;
  std::string_view text_;
  bool end_of_source_;
};

// "a, b, c or d".
void write_word_list(text_sink& out, const word_choices& words, text_view also) {
  const std::size_t count = words.size();
  for (std::size_t i = 0; i < count; ++i) {
    // " or " goes before the last word only when nothing follows the list. Three words alone give
    // "a, b or c"; with an extra one the commas run through and the extra word gets the " or ".
    if (i != 0) out.write(i + 1 == count && also.empty() ? " or " : ", ");
    out.write(words.word(i));
  }
  if (!also.empty()) {
    out.write(" or ");
    out.write(also);
  }
}

void write_suggestion(text_sink& out, std::string_view suggestion) {
  if (suggestion.empty()) return;
  out.write("; did you mean '");
  out.write(suggestion);
  out.write("'?");
}

// Holds references only, so the found item and the expectation must both outlive the note.
// note_expected keeps them alive during the call that reports it.
class expectation_note final : public note_text {
 public:
  expectation_note(const found_item& found, const expectation& expected)
      : found_(found), expected_(expected) {}
  void write(text_sink& out) const override {
    out.write("found ");
    found_.write(out);
    out.write("; ");
    out.write(expected_.takes);
    out.write(" ");
    write_word_list(out, expected_.words, expected_.also);
    // word() is empty for anything but a plain word, and the empty result then suppresses the
    // suggestion, so a quoted text or a stray character gets none.
    write_suggestion(out, nearest_word(found_.word(), expected_.words));
  }

 private:
  const found_item& found_;
  const expectation& expected_;
};

// With `literal` set the expected part is put in quotes, as in "where ')' was expected"; otherwise
// it is a description and stands bare.
class found_note final : public note_text {
 public:
  found_note(const found_item& found, std::string_view expected, bool literal)
      : found_(found), expected_(expected), literal_(literal) {}
  void write(text_sink& out) const override {
    out.write("found ");
    found_.write(out);
    out.write(" where ");
    if (literal_) out.write("'");
    out.write(expected_);
    if (literal_) out.write("'");
    out.write(" was expected");
  }

 private:
  const found_item& found_;
  std::string_view expected_;
  bool literal_;
};

class open_group_note final : public note_text {
 public:
  explicit open_group_note(bool source_ended) : source_ended_(source_ended) {}
  void write(text_sink& out) const override {
    out.write(source_ended_ ? "the '(' opened here is not closed when the source ends"
                            : "the '(' opened here is still open; a ')' may be missing");
  }

 private:
  bool source_ended_;
};

// Whether `word` is one of the language's statement or clause words: found
// where a group's own words were due, it says the group was left open.
bool keyword_of_language(std::string_view word) {
  if (word.empty()) return false;
  // The clause tables give a negative index for a word they do not hold. In "menu (item('a') mouse
  // (" the word "mouse" is a statement word inside a menu's list, a sign that the menu's ")" is
  // missing.
  return find_statement(word) || menu_clauses.find(word) >= 0 || cursor_clauses.find(word) >= 0 ||
         action_clauses.find(word) >= 0;
}

}  // namespace

// Counts the edits that turn one word into the other, ignoring case: inserting, dropping or
// replacing a character, or swapping two neighbours, costs one each. "itme" is therefore 1 away
// from "item", where replacements alone would make it 2.
std::size_t word_distance(std::string_view a, std::string_view b) {
  // Three rows of the distance table suffice: the longest word of a table
  // is short, and longer text is never near one.
  constexpr std::size_t longest = 32;
  // Also keeps the indexes within the rows, which hold 33 values for lengths 0 to 32. The 32
  // returned is far above the 3 edits that nearest_word allows at most.
  if (a.size() > longest || b.size() > longest) return longest;
  std::array<std::size_t, longest + 1> before_last{}, last{}, row{};
  // The row for an empty first word: reaching j characters takes j insertions. If a is empty, this
  // row is the answer.
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    const unsigned char x = fold(static_cast<unsigned char>(a[i - 1]));
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const unsigned char y = fold(static_cast<unsigned char>(b[j - 1]));
      std::size_t best = last[j - 1] + (x == y ? 0 : 1);
      if (last[j] + 1 < best) best = last[j] + 1;
      if (row[j - 1] + 1 < best) best = row[j - 1] + 1;
      // A swap builds on the row two back and so needs two characters on both sides. Without the i
      // and j checks the indexes would run below zero.
      if (i > 1 && j > 1 && x == fold(static_cast<unsigned char>(b[j - 2])) &&
          fold(static_cast<unsigned char>(a[i - 2])) == y && before_last[j - 2] + 1 < best) {
        best = before_last[j - 2] + 1;
      }
      row[j] = best;
    }
    // The order matters: the previous row has to be saved before the new one overwrites it. After
    // the final round the result lies in last and not in row.
    before_last = last;
    last = row;
  }
  return last[b.size()];
}

std::string_view nearest_word(std::string_view found, const word_choices& words) {
  if (found.empty()) return {};
  // Short words are near only one edit away, longer ones two or three.
  const std::size_t allowed = found.size() <= 3 ? 1 : found.size() <= 8 ? 2 : 3;
  std::string_view nearest;
  // Starting one above the limit lets a single comparison enforce it. As the comparison is strict,
  // the first word in table order wins a tie.
  std::size_t nearest_distance = allowed + 1;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::size_t distance = word_distance(found, words.word(i));
    if (distance < nearest_distance) {
      nearest = words.word(i);
      nearest_distance = distance;
    }
  }
  return nearest;
}

void note_open_group(scanner& scan, reports& report, const source_place& group) {
  report.note(open_group_note(scan.end_of_source() && scan.current_char() == 0), &group);
}

void note_expected(parser& p, const expectation& expected) {
  if (!p.report.notes_wanted()) return;
  const found_item found(p.scan);
  p.report.note(expectation_note(found, expected));
  const source_place* group = p.scan.open_group_place();
  // An open group is mentioned only with evidence for it: the source ended, or a word stands here
  // that belongs to a statement or to a clause list. A mere misspelling gets no such note.
  if (group && (found.end_of_source() || keyword_of_language(found.word()))) {
    note_open_group(p.scan, p.report, *group);
  }
}

void note_missing(scanner& scan, reports& report, std::string_view literal) {
  if (!report.notes_wanted()) return;
  // The temporary found item lives until the end of this full expression, so the reference inside
  // the note stays valid for the whole call.
  report.note(found_note(found_item(scan), literal, true));
  const source_place* group = scan.open_group_place();
  // Only a missing ")" points back to where the group was opened; for other literals that place
  // explains nothing.
  if (group && literal == ")") note_open_group(scan, report, *group);
}

void note_found(parser& p, text_view expected) {
  if (!p.report.notes_wanted()) return;
  p.report.note(found_note(found_item(p.scan), expected, false));
}

void note_key_name(parser& p, std::string_view found) {
  if (!p.report.notes_wanted()) return;
  const table_words<key_name> names(key_name_table, &key_name::name);
  // Compares the name passed in by the caller and not the item at the scanner's position. An empty
  // or distant name gives no match and selects the message without a suggestion.
  const std::string_view nearest = nearest_word(found, names);
  const auto count = static_cast<std::int64_t>(key_name_table.size());
  if (nearest.empty()) {
    p.report.note(nullptr,
                  "'[' takes one of the %d key names, &d and a decimal code, or &h and a "
                  "hexadecimal one",
                  {count});
  } else {
    p.report.note(nullptr,
                  "'[' takes one of the %d key names, &d and a decimal code, or &h and a "
                  "hexadecimal one; did you mean '%s'?",
                  {count, nearest});
  }
}

}  // namespace kvr
