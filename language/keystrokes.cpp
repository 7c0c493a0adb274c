#include "language/keystrokes.h"

#include <algorithm>
#include <cstring>

#include "language/code_page_437_unicode.h"
#include "language/key_tables.h"
#include "language/report_notes.h"
#include "language/source_advice.h"

namespace kvr {

namespace {

constexpr word_index<key_name_table, &key_name::name> key_name_index;

constexpr text_view string_terminated_incorrectly = "String terminated incorrectly";
constexpr text_view string_space_exhausted = "String space exhausted";

void report_text_too_long(parser& p) {
  p.error_at_cursor(string_space_exhausted);
  p.report.note(nullptr, "a quoted text holds at most %d characters",
                {static_cast<std::int64_t>(max_text_length)});
}

// Advises on a quoted text once it has been read, however its reading ends.
class text_advice {
 public:
  text_advice(parser& p, const unsigned char* start) : p_(p), start_(start) {}
  text_advice(const text_advice&) = delete;
  text_advice& operator=(const text_advice&) = delete;
  ~text_advice() { advise_on_text(p_, start_); }

 private:
  parser& p_;
  const unsigned char* start_;
};

class keystroke_collector {
 public:
  explicit keystroke_collector(parser& p) : p_(p) {}

  void add(std::uint16_t code) {
    if (count_ < max_keystrokes) {
      codes_[count_++] = code;
    } else {
      p_.error_at_cursor("Maximum number of keystrokes exceeded");
      p_.report.note(nullptr, "a keystroke sequence holds at most %d keystrokes",
                     {static_cast<std::int64_t>(max_keystrokes)});
    }
  }
  std::span<const std::uint16_t> codes() const { return {codes_.data(), count_}; }

 private:
  parser& p_;
  std::array<std::uint16_t, max_keystrokes> codes_{};
  std::size_t count_ = 0;
};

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

// How many characters from the position come as they are in quoted text:
// those before the next `quote`, and in a UTF-8 source before the next byte
// of a character of more than one byte.
std::size_t plain_run(parser& p, unsigned char quote) {
  if (p.charset == source_charset::cp437) return p.scan.run_before(quote);
  const unsigned char* at = p.scan.rest();
  std::size_t run = 0;
  while (at[run] != quote && at[run] != 0 && at[run] < 0x80) ++run;
  return run;
}

// Each character of quoted text is a keystroke of its own, a doubled quote
// character one; the quotes around it are consumed too.
void read_quoted_keys(parser& p, keystroke_collector& keys) {
  scanner& scan = p.scan;
  const unsigned char* start = scan.rest();
  const text_advice advice(p, start);
  const unsigned char quote = scan.take_char();
  for (;;) {
    for (std::size_t run = plain_run(p, quote); run > 0; --run) {
      keys.add(character_keystroke(scan.take_char()));
    }
    const unsigned char c = scan.current_char();
    if (c == 0) {
      p.error_at_cursor(string_terminated_incorrectly);
      return;
    }
    if (c != quote) {
      keys.add(character_keystroke(take_text_char(p)));
      continue;
    }
    scan.take_char();
    if (scan.current_char() != quote) return;
    keys.add(character_keystroke(scan.take_char()));
  }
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
  for (std::size_t length = 1; length <= key_name_index.longest() && at[length - 1] != 0;
       ++length) {
    if (is_name_char(at[length])) continue;
    const int found = key_name_index.find({reinterpret_cast<const char*>(at), length});
    if (found != key_name_index.not_found) {
      scan.advance(length);
      return key_name_table[static_cast<std::size_t>(found)].code;
    }
  }
  return std::nullopt;
}

}  // namespace

// Quoted text is taken a run at a time: what stands before the next quote
// character comes as it is.
stored_text read_text(parser& p) {
  scanner& scan = p.scan;
  const unsigned char quote = scan.skip_blanks();
  if (!is_quote_char(quote)) return {};
  const text_advice advice(p, scan.rest());
  scan.take_char();
  char text[max_text_length];
  std::size_t length = 0;
  for (;;) {
    const std::size_t run = plain_run(p, quote);
    const std::size_t kept = std::min(run, max_text_length - length);
    std::memcpy(text + length, scan.rest(), kept);
    length += kept;
    scan.advance(kept);
    const unsigned char c = scan.current_char();
    if (kept < run || (c != 0 && c != quote && length == max_text_length)) {
      // The rest is skipped up to, not past, the next quote character.
      report_text_too_long(p);
      scan.advance(scan.run_before(quote));
      break;
    }
    if (c != 0 && c != quote) {
      text[length++] = static_cast<char>(take_text_char(p));
      continue;
    }
    if (c == 0) {
      p.error_at_cursor(string_terminated_incorrectly);
      break;
    }
    // The closing quote, or the first of two that stand for one.
    scan.take_char();
    if (scan.current_char() != quote) break;
    if (length == max_text_length) {
      report_text_too_long(p);
      break;
    }
    text[length++] = static_cast<char>(scan.take_char());
  }
  return store_text(p.defs.memory, std::string_view(text, length));
}

keystroke_sequence* read_keystrokes(parser& p) {
  scanner& scan = p.scan;
  scan.open_group();
  keystroke_collector keys(p);
  while (!scan.test_literal(")")) {
    if (scan.accept_literal("[")) {
      keys.add(read_key_item(p));
      scan.expect_literal("]");
    } else if (is_quote_char(scan.current_char())) {
      read_quoted_keys(p, keys);
    } else {
      const unsigned char c = scan.take_char();
      if (c == 0) {
        p.error_at_cursor("Text terminated incorrectly");
        break;
      }
      keys.add(character_keystroke(c));
    }
  }
  scan.close_group();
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
  note_key_name(p, std::string_view(text, length));
  return 0;
}

}  // namespace kvr
