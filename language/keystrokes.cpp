#include "language/keystrokes.h"

#include <algorithm>

#include "language/code_page_437.h"
#include "language/key_tables.h"

namespace kvr {

namespace {

constexpr word_index<key_name_table, &key_name::name> key_name_index;

class keystroke_collector {
 public:
  explicit keystroke_collector(parser& p) : p_(p) {}

  void add(std::uint16_t code) {
    if (count_ < max_keystrokes) {
      codes_[count_++] = code;
    } else {
      p_.error_at_cursor("Maximum number of keystrokes exceeded");
    }
  }
  std::span<const std::uint16_t> codes() const { return {codes_.data(), count_}; }

 private:
  parser& p_;
  std::array<std::uint16_t, max_keystrokes> codes_{};
  std::size_t count_ = 0;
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

// "U+20AC": how a report names a character.
struct code_point_name {
  explicit code_point_name(char32_t code) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::size_t length = 4;
    while (length < 6 && (code >> (4 * length)) != 0) ++length;
    text[0] = 'U';
    text[1] = '+';
    for (std::size_t i = 0; i < length; ++i)
      text[2 + i] = digits[(code >> (4 * (length - 1 - i))) & 0xF];
    size = 2 + length;
  }
  std::string_view view() const { return {text, size}; }
  char text[8] = {};
  std::size_t size = 0;
};

// Takes one character of quoted text: a byte of code page 437, or, in a
// UTF-8 source, the bytes of one UTF-8 character, which stands for its code
// page 437 byte. A character that code page 437 lacks, or bytes that are no
// UTF-8, are an error at their place, and stand as "?".
unsigned char take_text_char(parser& p) {
  scanner& scan = p.scan;
  if (p.charset == source_charset::cp437 || scan.current_char() < 0x80) return scan.take_char();
  const auto* at = reinterpret_cast<const char*>(scan.rest());
  std::size_t available = 0;
  while (available < 4 && at[available] != 0) ++available;
  const std::optional<utf8_character> character = decode_utf8({at, available});
  if (!character) {
    p.error_at_cursor("Quoted text is not UTF-8");
    scan.take_char();
    return '?';
  }
  const std::optional<std::uint8_t> byte = code_page_437_byte(character->code);
  if (!byte) {
    p.error_at_cursor("Character %s has no code page 437 form",
                      {code_point_name(character->code).view()});
  }
  scan.advance(character->length);
  return byte ? *byte : '?';
}

// The record that holds `codes`, made at their first appearance.
keystroke_sequence* shared_sequence(definition_state& defs, std::span<const std::uint16_t> codes) {
  return find_or_add(
      defs.keystroke_sequences, defs.sequence_index, hash_of_keys(codes),
      [&](const keystroke_sequence& sequence) {
        const auto keys = sequence.keys();
        return std::equal(keys.begin(), keys.end(), codes.begin(), codes.end());
      },
      [&](keystroke_sequence& sequence) {
        sequence.count = static_cast<std::uint8_t>(codes.size());
        std::copy(codes.begin(), codes.end(), sequence.codes.begin());
      });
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

// The key name at the position, consumed: a name counts only where a
// character that cannot continue a name follows it, so each place where one
// follows is looked up once.
std::optional<std::uint16_t> read_key_name(scanner& scan) {
  const unsigned char* at = scan.rest();
  word_hash hash;
  for (std::size_t length = 1; length <= key_name_index.longest() && at[length - 1] != 0;
       ++length) {
    hash.add(at[length - 1]);
    if (is_name_char(at[length])) continue;
    const int found =
        key_name_index.find({reinterpret_cast<const char*>(at), length}, hash.value());
    if (found != key_name_index.not_found) {
      scan.advance(length);
      return key_name_table[static_cast<std::size_t>(found)].code;
    }
  }
  return std::nullopt;
}

}  // namespace

stored_text read_text(parser& p) {
  scanner& scan = p.scan;
  if (!is_quote_char(scan.skip_blanks())) return {};
  char text[max_text_length];
  std::size_t length = 0;
  read_quoted(p, [&](unsigned char quote) {
    if (length < max_text_length) {
      text[length++] = static_cast<char>(take_text_char(p));
      return true;
    }
    // The rest is skipped up to, not past, the next quote character.
    p.error_at_cursor("String space exhausted");
    while (scan.current_char() != 0 && scan.current_char() != quote) scan.take_char();
    return false;
  });
  return store_text(p.defs.memory, std::string_view(text, length));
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
        keys.add(character_keystroke(take_text_char(p)));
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
  if (const std::optional<std::uint16_t> code = read_key_name(scan)) return *code;
  char text[max_text_length];
  std::size_t length = 0;
  for (unsigned char c = scan.current_char(); c != 0 && c != ']'; c = scan.current_char()) {
    if (length < max_text_length) text[length++] = static_cast<char>(c);
    scan.take_char();
  }
  p.error_at_cursor("Invalid keyname %s", {std::string_view(text, length)});
  return 0;
}

}  // namespace kvr
