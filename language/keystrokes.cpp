#include "language/keystrokes.h"

#include "language/key_tables.h"

namespace kvr {

namespace {

class keystroke_collector {
 public:
  explicit keystroke_collector(parser& p) : p_(p) {}

  void add(std::uint16_t code) {
    if (codes_.size() < max_keystrokes) {
      codes_.push_back(static_cast<char16_t>(code));
    } else {
      p_.error_at_cursor("Maximum number of keystrokes exceeded");
    }
  }
  const std::u16string& codes() const { return codes_; }

 private:
  parser& p_;
  std::u16string codes_;
};

// Walks quoted text on the current line, the opening quote first, handing
// each character (a doubled quote character as one) to `take`, which consumes
// it; the closing quote is consumed too. `take` returns false to stop early.
template <typename Take>
void read_quoted(parser& p, Take take) {
  scanner& scan = p.scan;
  const unsigned char quote = scan.take_char();
  for (;;) {
    const unsigned char c = scan.current_char();
    if (c == 0) {
      p.error_at_cursor("String terminated incorrectly");
      break;
    }
    if (c == quote) {
      if (scan.next_char() != quote) break;
      scan.take_char();
    }
    if (!take(quote)) return;
  }
  scan.take_char();
}

keystroke_sequence* shared_sequence(definition_state& defs, const std::u16string& codes) {
  if (auto found = defs.sequence_index.find(codes); found != defs.sequence_index.end()) {
    return found->second;
  }
  keystroke_sequence& sequence = defs.keystroke_sequences.emplace_back();
  sequence.codes.assign(codes.begin(), codes.end());
  defs.sequence_index.emplace(codes, &sequence);
  return &sequence;
}

std::uint16_t read_decimal_code(parser& p) {
  std::uint16_t value = 0;
  for (unsigned char c = p.scan.current_char(); c != 0 && c != ']'; c = p.scan.current_char()) {
    if (is_digit(c)) {
      value = static_cast<std::uint16_t>(value * 10 + ((c & 0x7F) - '0'));
    } else {
      p.error_at_cursor("Invalid decimal digit %c", {static_cast<char>(c)});
    }
    p.scan.take_char();
  }
  return value;
}

std::uint16_t read_hexadecimal_code(parser& p) {
  std::uint16_t value = 0;
  for (;;) {
    unsigned char c = p.scan.current_char();
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (c == 0 || c == ']') return value;
    if (c >= 'A' && c <= 'F') {
      value = static_cast<std::uint16_t>(value * 16 + (c - 'A' + 10));
    } else if (c >= '0' && c <= '9') {
      value = static_cast<std::uint16_t>(value * 16 + (c - '0'));
    } else {
      p.error_at_cursor("Invalid hexidecimal digit %c", {static_cast<char>(c)});
    }
    p.scan.take_char();
  }
}

}  // namespace

std::uint16_t character_keystroke(unsigned char c) {
  // Characters above 7 bits have no key of their own: scan code 0.
  const std::uint16_t scan_code = c < scan_code_table.size() ? scan_code_table[c] : 0;
  return static_cast<std::uint16_t>(scan_code << 8 | c);
}

std::optional<std::string> read_text(parser& p) {
  scanner& scan = p.scan;
  if (!is_quote_char(scan.skip_blanks())) return std::nullopt;
  std::string text;
  read_quoted(p, [&](unsigned char quote) {
    if (text.size() < max_text_length) {
      text.push_back(static_cast<char>(scan.take_char()));
      return true;
    }
    // The rest is skipped up to, not past, the next quote character.
    p.error_at_cursor("String space exhausted");
    while (scan.current_char() != 0 && scan.current_char() != quote) scan.take_char();
    return false;
  });
  return text;
}

keystroke_sequence* read_keystrokes(parser& p) {
  scanner& scan = p.scan;
  scan.expect_literal("(");
  keystroke_collector keys(p);
  while (!scan.test_literal(")")) {
    if (scan.accept_literal("[")) {
      keys.add(read_key_item(p));
      scan.expect_literal("]");
    } else if (is_quote_char(scan.current_char())) {
      // Each character of quoted text is a keystroke of its own.
      read_quoted(p, [&](unsigned char) {
        keys.add(character_keystroke(scan.take_char()));
        return true;
      });
    } else {
      const unsigned char c = scan.take_char();
      if (c == 0) {
        p.error_at_cursor("Text terminated incorrectly");
        break;
      }
      keys.add(character_keystroke(c));
    }
  }
  scan.expect_literal(")");
  return shared_sequence(p.defs, keys.codes());
}

std::uint16_t read_key_item(parser& p) {
  scanner& scan = p.scan;
  if (scan.accept_literal("&d")) return read_decimal_code(p);
  if (scan.accept_literal("&h")) return read_hexadecimal_code(p);
  for (const key_name& key : key_name_table) {
    if (scan.accept_keyword(key.name)) return key.code;
  }
  std::string text;
  for (unsigned char c = scan.current_char(); c != 0 && c != ']'; c = scan.current_char()) {
    if (text.size() < max_text_length) text.push_back(static_cast<char>(c));
    scan.take_char();
  }
  p.error_at_cursor("Invalid keyname %s", {text});
  return 0;
}

}  // namespace kvr
