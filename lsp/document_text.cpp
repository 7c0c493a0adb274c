#include "lsp/document_text.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "image/screen_characters.h"

namespace kvr::lsp {

namespace {

struct decoded {
  char32_t c;
  std::size_t length;  // bytes of UTF-8
};

constexpr char32_t replacement_character = 0xFFFD;

// One character of UTF-8 at `offset`; a byte that begins no well-formed
// character is U+FFFD, one byte long, so that any bytes can be walked.
constexpr decoded decode_at(std::string_view text, std::size_t offset) {
  const std::optional<utf8_character> found = decode_utf8(text.substr(offset));
  return found ? decoded{found->code, found->length} : decoded{replacement_character, 1};
}

constexpr std::int64_t utf16_units(char32_t c) { return c >= 0x10000 ? 2 : 1; }

}  // namespace

unsigned char cp437_byte(char32_t c) { return code_page_437_byte(c).value_or('?'); }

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
  return charset_ == charset::utf8 ? std::string(bytes) : utf8_from_code_page_437(bytes);
}

}  // namespace kvr::lsp
