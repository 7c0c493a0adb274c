/*
 * Keeps a document's text and maps places between the editor's count and the compiler's. The
 * constructor walks the text once, records where lines start and, for code page 437, builds a
 * separate byte copy once a character outside ASCII turns up. Later queries find the line through
 * that index and then decode characters along it, moving a column and a text offset together. Lone
 * carriage returns are listed apart because they end a line for the editor only, so one compiler
 * line can span several editor lines.
 */
#include "lsp/document_text.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <stdexcept>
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
  // Offsets are stored in 32 bits, so the casts below depend on this check.
  if (text_.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("a document past the line index's reach");
  }
  // Counted first, so that the index takes no room to grow into.
  line_starts_.reserve(1 + static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')));
  line_starts_.push_back(0);
  std::uint32_t removed = 0;  // bytes of the text that the source has fewer, so far
  for (std::size_t offset = 0; offset < text_.size();) {
    const decoded d = decode_at(text_, offset);
    if (charset_ == charset::cp437 && d.c >= 0x80) {
      // The bytes before the first such character are the same in both forms and are copied as
      // they are. A text all in ASCII never gets a copy, and source() then returns the text
      // itself.
      if (!converted_) {
        source_.reserve(text_.size());
        source_.assign(text_, 0, offset);
        converted_ = true;
      }
      source_.push_back(static_cast<char>(cp437_byte(d.c)));
      removed += static_cast<std::uint32_t>(d.length - 1);
    } else if (converted_) {
      source_.append(text_, offset, d.length);
    }
    offset += d.length;
    if (d.c == '\n') {
      if (removed != (shifts_.empty() ? 0 : shifts_.back().removed)) {
        shifts_.push_back({static_cast<std::uint32_t>(line_starts_.size()), removed});
      }
      line_starts_.push_back(static_cast<std::uint32_t>(offset));
    } else if (d.c == '\r' && (offset == text_.size() || text_[offset] != '\n')) {
      // A lone CR ends a line for the editor; for the compiler it is a byte.
      lone_crs_.push_back(static_cast<std::uint32_t>(offset - 1));
    }
  }
}

std::size_t document_text::source_start(std::size_t line) const {
  // The last entry at or before the line holds; without one, nothing has been removed yet.
  const auto after = std::upper_bound(shifts_.begin(), shifts_.end(), line,
                                      [](std::size_t l, const shift& s) { return l < s.line; });
  return line_starts_[line] - (after == shifts_.begin() ? 0 : std::prev(after)->removed);
}

std::size_t document_text::lone_crs_before(std::size_t text_offset) const {
  return static_cast<std::size_t>(
      std::lower_bound(lone_crs_.begin(), lone_crs_.end(), text_offset) - lone_crs_.begin());
}

std::size_t document_text::source_bytes(std::size_t from, std::size_t to) const {
  if (!converted_) return to - from;
  std::size_t bytes = 0;
  for (std::size_t offset = from; offset < to; offset += decode_at(text_, offset).length) ++bytes;
  return bytes;
}

std::string_view document_text::source_line(std::size_t line) const {
  if (line >= line_starts_.size()) return {};
  const std::string_view all = source();
  const std::size_t start = source_start(line);
  // The last line has no LF to drop, and a CR at its end is a lone one and stays.
  if (line + 1 == line_starts_.size()) return all.substr(start);
  // Without the LF, and the CR of a CR LF.
  std::size_t end = source_start(line + 1) - 1;
  // The first test keeps an empty line from looking at the byte before it.
  if (end > start && all[end - 1] == '\r') --end;
  return all.substr(start, end - start);
}

std::size_t document_text::source_offset(byte_place place) const {
  if (place.line >= line_starts_.size()) return source().size();
  return source_start(place.line) + std::min(place.column, source_line(place.line).size());
}

protocol_position document_text::to_protocol(byte_place place) const {
  if (place.line >= line_starts_.size()) return end();
  // Goes on from the last walk only on the same line and not past the wanted column, since a walk
  // cannot go back. As this const method writes last_walk_, calls on one document must not overlap
  // between threads.
  line_walk walk = last_walk_;
  if (walk.line != place.line || walk.column > place.column) {
    const std::size_t start = line_starts_[place.line];
    walk = {
        place.line, 0, start, {static_cast<std::int64_t>(place.line + lone_crs_before(start)), 0}};
  }
  while (walk.text_offset < text_.size()) {
    const decoded d = decode_at(text_, walk.text_offset);
    const std::size_t bytes = charset_ == charset::utf8 ? d.length : 1;
    // A character that would pass the column is not taken, so a place inside one maps to its
    // start.
    if (d.c == '\n' || walk.column + bytes > place.column) break;
    const bool crlf =
        d.c == '\r' && walk.text_offset + 1 < text_.size() && text_[walk.text_offset + 1] == '\n';
    if (crlf) break;
    if (d.c == '\r') {
      ++walk.position.line;
      walk.position.character = 0;
    } else {
      walk.position.character += utf16_units(d.c);
    }
    walk.column += bytes;
    walk.text_offset += d.length;
  }
  last_walk_ = walk;
  return walk.position;
}

document_text::walk_result document_text::walk_protocol_line(protocol_position position) const {
  const auto wanted = static_cast<std::size_t>(std::max<std::int64_t>(position.line, 0));
  if (wanted >= line_starts_.size() + lone_crs_.size()) {
    const std::size_t last = line_starts_.size() - 1;
    return {text_.size(), {last, source_line(last).size()}};
  }
  // The compiler line that holds the editor's line: the last one whose first
  // editor line is no later than it.
  const auto first_editor_line = [&](std::size_t line) {
    return line + lone_crs_before(line_starts_[line]);
  };
  std::size_t low = 0;
  std::size_t high = std::min(wanted, line_starts_.size() - 1);
  while (low < high) {
    // Rounded up, so that low = middle always moves forward; with low 0 and high 1 the middle is
    // 1.
    const std::size_t middle = high - (high - low) / 2;
    if (first_editor_line(middle) <= wanted) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  const std::size_t later = wanted - first_editor_line(low);  // lone CRs into the line
  // For "a\rb\nc" and wanted 1, low is 0 and later is 1, so start is one past the CR at offset 1,
  // which is 2.
  const std::size_t start =
      later == 0 ? line_starts_[low]
                 : lone_crs_[lone_crs_before(line_starts_[low]) + later - 1] + std::size_t{1};
  walk_result result{start, {low, source_bytes(line_starts_[low], start)}};
  std::int64_t units = 0;
  while (result.text_offset < text_.size()) {
    const decoded d = decode_at(text_, result.text_offset);
    // Stops before a character whose units would overshoot, so a position between the halves of a
    // surrogate pair goes to its start, and a negative one to the line's start.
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
  std::size_t start = line_starts_.back();
  if (!lone_crs_.empty()) start = std::max<std::size_t>(start, lone_crs_.back() + std::size_t{1});
  std::int64_t units = 0;
  for (std::size_t offset = start; offset < text_.size();) {
    const decoded d = decode_at(text_, offset);
    units += utf16_units(d.c);
    offset += d.length;
  }
  return {static_cast<std::int64_t>(line_starts_.size() + lone_crs_.size() - 1), units};
}

std::string document_text::to_utf8(std::string_view bytes) const {
  return charset_ == charset::utf8 ? std::string(bytes) : utf8_from_code_page_437(bytes);
}

}  // namespace kvr::lsp
