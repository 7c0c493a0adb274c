#include "source/source_listing.h"

#include <array>
#include <cstring>

#include "source/reports.h"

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
void source_listing::clean_line() {
  const auto* text = reinterpret_cast<const unsigned char*>(piece_.text.data());
  const std::size_t n = piece_.text.size();
  unsigned char quote = 0;
  std::size_t i = 0;
  while (i < n) {
    if (quote == 0) {
      // Plain text: each byte through the table, until a quote or a comment.
      unsigned char seen = ' ';
      for (; i < n; ++i) {
        seen = outside_quotes[text[i]];
        if (seen < ' ') break;
        scan_[i] = seen;
      }
      if (i == n) break;
      if (seen == comment_mark) {
        has_comment_ = true;
        comment_start_ = i;
        scan_length_ = i;
        scan_[i] = 0;
        return;
      }
      quote = seen == single_quote_mark ? '\'' : '"';
      scan_[i++] = quote;
    } else {
      // Quoted text: every byte as it is, until the quote or a NUL.
      unsigned char byte = 0;
      for (; i < n; ++i) {
        byte = text[i];
        scan_[i] = byte;
        if (byte == quote || byte == 0) break;
      }
      if (i == n) break;
      if (byte == 0) {
        // The scanner stops here; the source line ends at the first NUL anyway.
        scan_length_ = i;
        return;
      }
      // A doubled quote character stands for itself and stays inside.
      if (i + 1 < n && text[i + 1] == quote) {
        scan_[++i] = quote;
      } else {
        quote = 0;
      }
      ++i;
    }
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
