#include "source/source_listing.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "source/reports.h"
#include "source/source_charset.h"

namespace kvr {

namespace {

bool is_quote(unsigned char c) { return c == '\'' || c == '"'; }

// What the scanner sees of a byte outside quoted text: its low 7 bits, or a
// blank for a control character. A byte where plain text stops maps below
// the blank instead: the ";" that begins a comment to comment_mark, a quote
// to its quote_mark.
constexpr unsigned char comment_mark = 0;
constexpr unsigned char single_quote_mark = 1;
constexpr unsigned char double_quote_mark = 2;
constexpr std::array<unsigned char, 256> outside_quotes = [] {
  std::array<unsigned char, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    const auto low = static_cast<unsigned char>(byte & 0x7F);
    table[byte] = low < 0x20    ? ' '
                  : low == ';'  ? comment_mark
                  : low == '\'' ? single_quote_mark
                  : low == '"'  ? double_quote_mark
                                : low;
  }
  return table;
}();

// The line is copied a machine word at a time; only the bytes that may need
// more than a copy are then looked at one by one (see clean_line). A 16-bit
// build copies a byte at a time, which takes less code.
using text_word = std::uintptr_t;
constexpr bool copy_by_words = sizeof(text_word) >= 8 && std::endian::native == std::endian::little;

template <typename Word>
constexpr Word each_byte(unsigned char byte) {
  return static_cast<Word>(~Word{0} / 0xFF * byte);
}

// The high bit of each byte of `x` that is 0. Bytes above a 0 byte may be
// marked too: every mark is looked at again.
template <typename Word>
constexpr Word zero_bytes(Word x) {
  return (x - each_byte<Word>(1)) & ~x & each_byte<Word>(0x80);
}

// Marks every byte that outside_quotes maps to something else, and more.
template <typename Word>
constexpr Word possibly_special(Word w) {
  const Word high = w & each_byte<Word>(0x80);
  const Word control = (w - each_byte<Word>(0x20)) & ~w & each_byte<Word>(0x80);
  return high | control | zero_bytes(w ^ each_byte<Word>(';')) |
         zero_bytes(w ^ each_byte<Word>('\'')) | zero_bytes(w ^ each_byte<Word>('"'));
}

// The quote still open after `text` when `quote` was open before it (0 for
// none): the state of quoted text as the line cleaning follows it.
unsigned char quote_after(std::string_view text, unsigned char quote) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (quote == 0) {
      const unsigned char low = byte & 0x7F;
      if (is_quote(low)) quote = low;
    } else if (byte == quote) {
      if (i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == quote) {
        ++i;
      } else {
        quote = 0;
      }
    }
  }
  return quote;
}

}  // namespace

void write_line_number_prefix(text_sink& out, std::int64_t line_number, char mark) {
  out.write(decimal(line_number, 4).text());
  const char tail[] = {mark, '\t'};
  out.write(std::string_view(tail, sizeof tail));
}

source_listing::source_listing(source_bytes& source, text_sink& out, bool listing_enabled)
    : reader_(source), out_(out), listing_enabled_(listing_enabled) {}

void source_listing::read_source_line(reports& report) {
  if (end_of_source_) return;
  scan_length_ = 0;
  scan_[0] = 0;
  has_comment_ = false;
  quote_open_at_end_ = false;
  source_line_made_ = false;
  if (report.stopped() || !reader_.read_piece(piece_, line_piece_limit)) {
    piece_ = {};
    end_of_source_ = true;
    return;
  }
  ++line_number_;
  place_piece();
  if (skip_byte_order_mark_ && line_number_ == 1 && piece_.text.starts_with(byte_order_mark)) {
    piece_.text.remove_prefix(byte_order_mark.size());
    file_column_offset_ += byte_order_mark.size();
  }
  if (listing_enabled_) list_line(report.reports_suppressed());
  report.count_line_read();
  clean_line();
}

// An editor counts a line until its line feed, however many pieces it was read in.
void source_listing::place_piece() {
  if (previous_piece_ended_line_) {
    ++file_line_number_;
    file_column_offset_ = 0;
  } else {
    file_column_offset_ += previous_piece_length_;
  }
  previous_piece_length_ = piece_.text.size() + (piece_.ends_line ? 1 : 0);
  previous_piece_ended_line_ = piece_.ends_line;
}

source_cursor source_listing::cursor_at(std::size_t column) const {
  return {source_line(),     line_number_,       column, end_of_source_, listing_enabled_,
          file_line_number_, file_column_offset_};
}

// A piece of an overlong line, or a last line without a line end, still ends
// its listing line so that the next output starts on a line of its own.
void source_listing::list_line(bool suppressed) {
  write_line_number_prefix(out_, line_number_, suppressed ? '*' : '.');
  const std::string_view text = piece_.text;
  const void* nul = text.empty() ? nullptr : std::memchr(text.data(), 0, text.size());
  out_.write(
      nul ? text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()))
          : text);
  out_.write("\n");
}

// Outside quoted text the scanner sees 7-bit text without control characters,
// ending at a ";" comment; quoted text reaches it exactly as written, up to a
// NUL. A line that ends inside quoted text keeps its line feed.
//
// Most bytes are copied as they are, a word at a time; a byte that outside
// quotes would be mapped, or that opens, closes or ends something, is then
// looked at by `take` in order. (A doubled quote character inside quoted text
// closes it and opens it again, which leaves both bytes as they are.)
void source_listing::clean_line() {
  const auto* text = reinterpret_cast<const unsigned char*>(piece_.text.data());
  const std::size_t n = piece_.text.size();
  unsigned char quote = 0;
  // False where the line stops for the scanner: at a comment or a NUL.
  const auto take = [&](std::size_t at) {
    const unsigned char byte = text[at];
    if (quote != 0) {
      if (byte == quote) quote = 0;
      if (byte != 0) return true;
      scan_length_ = at;
      return false;
    }
    const unsigned char seen = outside_quotes[byte];
    if (seen == comment_mark) {
      has_comment_ = true;
      comment_start_ = at;
      scan_length_ = at;
      scan_[at] = 0;
      return false;
    }
    if (seen < ' ') quote = seen == single_quote_mark ? '\'' : '"';
    scan_[at] = seen < ' ' ? quote : seen;
    return true;
  };
  // The first byte goes alone: a comment line, the commonest line, stops there.
  std::size_t i = 0;
  if (n != 0) {
    scan_[0] = text[0];
    if (outside_quotes[text[0]] != text[0] && !take(0)) return;
    i = 1;
  }
  if constexpr (copy_by_words) {
    for (; n - i >= sizeof(text_word); i += sizeof(text_word)) {
      text_word w;
      std::memcpy(&w, text + i, sizeof w);
      std::memcpy(scan_ + i, &w, sizeof w);
      for (text_word marks = possibly_special(w); marks != 0; marks &= marks - 1) {
        if (!take(i + static_cast<std::size_t>(std::countr_zero(marks)) / 8)) return;
      }
    }
  }
  for (; i < n; ++i) {
    scan_[i] = text[i];
    if (outside_quotes[text[i]] != text[i] && !take(i)) return;
  }
  scan_length_ = n;
  quote_open_at_end_ = quote != 0;
  if (quote_open_at_end_ && piece_.ends_line) scan_[scan_length_++] = '\n';
  scan_[scan_length_] = 0;
}

std::string_view source_listing::source_line() const {
  if (!source_line_made_) make_source_line();
  return source_line_;
}

void source_listing::make_source_line() const {
  source_line_made_ = true;
  const std::string_view text = piece_.text;
  const void* nul = text.empty() ? nullptr : std::memchr(text.data(), 0, text.size());
  if (nul) {
    source_line_ =
        text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
    return;
  }
  const bool quote_open =
      has_comment_ ? quote_after(text.substr(comment_start_ + 1), 0) != 0 : quote_open_at_end_;
  if (!quote_open || !piece_.ends_line) {
    source_line_ = text;
    return;
  }
  std::memcpy(quoted_line_, text.data(), text.size());
  quoted_line_[text.size()] = '\n';
  source_line_ = std::string_view(quoted_line_, text.size() + 1);
}

}  // namespace kvr
