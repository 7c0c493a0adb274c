#include "lsp/document_text.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "image/code_page_437.h"

namespace kvr::lsp {

namespace {

struct decoded {
  char32_t c;
  std::size_t length;  // bytes of UTF-8
};

constexpr char32_t replacement_character = 0xFFFD;

constexpr bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// One character of UTF-8 at `offset`; a byte that begins no well-formed
// character is U+FFFD, one byte long, so that any bytes can be walked.
constexpr decoded decode_at(std::string_view text, std::size_t offset) {
  const auto lead = static_cast<unsigned char>(text[offset]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return {replacement_character, 1};
  }
  if (offset + length > text.size()) return {replacement_character, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[offset + i]);
    if (!is_continuation(byte)) return {replacement_character, 1};
    c = c << 6 | (byte & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    return {replacement_character, 1};
  }
  return {c, length};
}

constexpr std::int64_t utf16_units(char32_t c) { return c >= 0x10000 ? 2 : 1; }

// The characters of code page 437's bytes 80h-FFh and of the glyphs shown
// for its control bytes, sorted for look-up.
using reverse_entry = std::pair<char32_t, unsigned char>;

constexpr bool has_glyph_of_its_own(std::size_t byte) {
  return byte >= 0x80 || (byte >= 0x01 && byte < 0x20) || byte == 0x7F;
}

constexpr auto make_reverse_table() {
  std::array<reverse_entry, 0x80 + 0x1F + 1> table{};
  std::size_t n = 0;
  for (std::size_t byte = 0; byte < code_page_437.size(); ++byte) {
    if (has_glyph_of_its_own(byte)) {
      table[n++] = {decode_at(code_page_437[byte], 0).c, static_cast<unsigned char>(byte)};
    }
  }
  std::sort(table.begin(), table.end());
  return table;
}

constexpr auto reverse_table = make_reverse_table();

}  // namespace

unsigned char cp437_byte(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  const auto found =
      std::lower_bound(reverse_table.begin(), reverse_table.end(), reverse_entry{c, 0});
  return found != reverse_table.end() && found->first == c ? found->second : '?';
}

document_text::document_text(std::string text, charset set)
    : text_(std::move(text)), charset_(set) {
  source_.reserve(text_.size());
  lines_.push_back({});
  protocol_lines_.push_back({});
  std::size_t column = 0;  // in the current compiler line
  for (std::size_t offset = 0; offset < text_.size();) {
    const decoded d = decode_at(text_, offset);
    if (charset_ == charset::utf8 || d.c < 0x80) {
      source_.append(text_, offset, d.length);
    } else {
      source_.push_back(static_cast<char>(cp437_byte(d.c)));
    }
    offset += d.length;
    const bool crlf = d.c == '\r' && offset < text_.size() && text_[offset] == '\n';
    if (d.c == '\n') {
      column = 0;
      lines_.push_back({offset, source_.size(), protocol_lines_.size(), 0});
      protocol_lines_.push_back({offset, source_.size(), lines_.size() - 1, 0});
    } else if (d.c == '\r' && !crlf) {
      // A lone CR ends a line for the editor; for the compiler it is a byte.
      ++column;
      lines_.back().plain = false;
      protocol_lines_.push_back({offset, source_.size(), lines_.size() - 1, column});
    } else if (!crlf) {
      column += charset_ == charset::utf8 ? d.length : 1;
      if (d.c >= 0x80) lines_.back().plain = false;
    }
  }
}

std::string_view document_text::source_line(std::size_t line) const {
  if (line >= lines_.size()) return {};
  const std::size_t start = lines_[line].source_offset;
  if (line + 1 == lines_.size()) return std::string_view(source_).substr(start);
  // Without the LF, and the CR of a CR LF.
  std::size_t end = lines_[line + 1].source_offset - 1;
  if (end > start && source_[end - 1] == '\r') --end;
  return std::string_view(source_).substr(start, end - start);
}

std::size_t document_text::source_offset(byte_place place) const {
  if (place.line >= lines_.size()) return source_.size();
  return lines_[place.line].source_offset + std::min(place.column, source_line(place.line).size());
}

protocol_position document_text::to_protocol(byte_place place) const {
  if (place.line >= lines_.size()) return end();
  if (lines_[place.line].plain) {
    return {static_cast<std::int64_t>(lines_[place.line].other_line),
            static_cast<std::int64_t>(std::min(place.column, source_line(place.line).size()))};
  }
  std::size_t offset = lines_[place.line].text_offset;
  protocol_position position{static_cast<std::int64_t>(lines_[place.line].other_line), 0};
  std::size_t column = 0;
  while (offset < text_.size()) {
    const decoded d = decode_at(text_, offset);
    const std::size_t bytes = charset_ == charset::utf8 ? d.length : 1;
    if (d.c == '\n' || column + bytes > place.column) break;
    const bool crlf = d.c == '\r' && offset + 1 < text_.size() && text_[offset + 1] == '\n';
    if (crlf) break;
    if (d.c == '\r') {
      ++position.line;
      position.character = 0;
    } else {
      position.character += utf16_units(d.c);
    }
    column += bytes;
    offset += d.length;
  }
  return position;
}

document_text::walk_result document_text::walk_protocol_line(protocol_position position) const {
  const auto line = static_cast<std::size_t>(std::max<std::int64_t>(position.line, 0));
  if (line >= protocol_lines_.size()) {
    const std::size_t last = lines_.size() - 1;
    return {text_.size(), {last, source_line(last).size()}};
  }
  const line_start& start = protocol_lines_[line];
  walk_result result{start.text_offset, {start.other_line, start.column}};
  std::int64_t units = 0;
  while (result.text_offset < text_.size()) {
    const decoded d = decode_at(text_, result.text_offset);
    if (d.c == '\n' || d.c == '\r' || units + utf16_units(d.c) > position.character) break;
    units += utf16_units(d.c);
    result.place.column += charset_ == charset::utf8 ? d.length : 1;
    result.text_offset += d.length;
  }
  return result;
}

byte_place document_text::to_source(protocol_position position) const {
  return walk_protocol_line(position).place;
}

std::size_t document_text::text_offset(protocol_position position) const {
  return walk_protocol_line(position).text_offset;
}

protocol_position document_text::end() const {
  const std::size_t last = protocol_lines_.size() - 1;
  std::int64_t units = 0;
  for (std::size_t offset = protocol_lines_[last].text_offset; offset < text_.size();) {
    const decoded d = decode_at(text_, offset);
    units += utf16_units(d.c);
    offset += d.length;
  }
  return {static_cast<std::int64_t>(last), units};
}

std::string document_text::to_utf8(std::string_view bytes) const {
  if (charset_ == charset::utf8) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    if (b < 0x80) {
      text.push_back(byte);
    } else {
      text.append(code_page_437[b]);
    }
  }
  return text;
}

}  // namespace kvr::lsp
