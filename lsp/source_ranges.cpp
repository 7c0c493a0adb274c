/*
 * Works out which bytes of one source line a report or a name covers. Each scan starts at a byte
 * column and gives an exclusive end, and the ranges stay in byte places, which callers convert for
 * the protocol.
 */
#include "lsp/source_ranges.h"

#include "language/code_page_437_unicode.h"
#include "language/scanner.h"

namespace kvr::lsp {

namespace {

unsigned char byte_at(std::string_view line, std::size_t i) {
  // Plain char may be signed, and a byte such as 0xC4 would then compare as negative.
  return static_cast<unsigned char>(line[i]);
}

std::size_t name_end(std::string_view line, std::size_t column) {
  while (column < line.size() && is_name_char(byte_at(line, column))) ++column;
  return column;
}

std::size_t quoted_end(std::string_view line, std::size_t column) {
  const unsigned char quote = byte_at(line, column) & 0x7F;
  for (std::size_t i = column + 1; i < line.size(); ++i) {
    if (byte_at(line, i) != quote) continue;
    // A doubled quote is part of the text: in "a""b" x the scan from column 0 steps over columns 2
    // and 3 and ends at 6.
    if (i + 1 < line.size() && byte_at(line, i + 1) == quote) {
      ++i;
    } else {
      return i + 1;
    }
  }
  return line.size();
}

}  // namespace

std::size_t item_end(std::string_view line, std::size_t column) {
  if (column >= line.size()) return column;
  const unsigned char c = byte_at(line, column);
  if (is_name_char(c)) return name_end(line, column);
  if (is_quote_char(c & 0x7F)) return quoted_end(line, column);
  return column + 1;
}

byte_range name_range(const document_text& text, byte_place place) {
  const std::size_t end = name_end(text.source_line(place.line), place.column);
  return {place, {place.line, end}};
}

byte_range report_range(const document_text& text, const source_report& report) {
  const std::string_view line = text.source_line(report.place.line);
  const byte_place place = report.place;
  switch (report.anchor) {
    case report_anchor::keyword_before: {
      // Walks back over the word that ends right before the place: with "goto" in columns 0 to 3
      // and the place at column 4, the range is [0, 4).
      std::size_t start = std::min(place.column, line.size());
      while (start > 0 && is_name_char(byte_at(line, start - 1))) --start;
      return {{place.line, start}, place};
    }
    case report_anchor::token:
      break;
  }
  // A character of a UTF-8 source that the compiler refused is all its bytes.
  if (text.source_charset() == charset::utf8 && place.column < line.size() &&
      byte_at(line, place.column) >= 0x80) {
    // The bytes C3 A9 at column 5 give [5, 7); a byte that does not decode is marked alone.
    const auto character = decode_utf8(line.substr(place.column));
    return {place, {place.line, place.column + (character ? character->length : 1)}};
  }
  return {place, {place.line, item_end(line, place.column)}};
}

}  // namespace kvr::lsp
