/*
 * Cuts a source into items by running the compiler's own scanner over it, while the listing and
 * reports go to a sink that drops them. At the end of a line or piece, next() must read on before
 * it can tell how long the unread rest is.
 */
#include "language/scanner_items.h"

namespace kvr {

// An item at column 4 of length 4 is reached from columns 5 to 8: just after its last byte counts,
// its start doesn't.
bool scanned_item::reaches(const source_place& place) const {
  if (place.line != start.line || place.column <= start.column) return false;
  return length == to_line_end || place.column - start.column <= length;
}

scanned_items::scanned_items(std::string_view source)
    : bytes_(std::span<const char>(source.data(), source.size())) {}

std::optional<scanned_item> scanned_items::next() {
  while (!ended_) {
    const unsigned char c = scan_.current_char();
    if (c == ' ') {
      scan_.take_char();
    } else if (c != 0) {
      const unsigned char* start = scan_.rest();
      const source_place place = scan_.place();
      const bool closed = scan_.take_item();
      // Subtracting the pointers works because take_item never leaves the line.
      const auto length = static_cast<std::size_t>(scan_.rest() - start);
      const scanned_kind kind = is_name_char(c)    ? scanned_kind::word
                                : is_quote_char(c) ? scanned_kind::quoted_text
                                                   : scanned_kind::character;
      return scanned_item{
          kind, place, length, {reinterpret_cast<const char*>(start), length}, !closed};
    } else if (listing_.line_number() == 0) {
      // No line has been read yet, so there is no unread rest to hand out.
      ended_ = !scan_.next_line();
    } else {
      // The line stops here for the scanner; what the editor shows of it
      // beyond, up to the next piece of the same line, is unread.
      scanned_item unread{scanned_kind::unread, scan_.place(), scanned_item::to_line_end, {}};
      ended_ = !scan_.next_line();
      const source_place next = scan_.place();
      // The next piece continues the same line: unread from column 1 with the piece starting at
      // 255 gives length 254.
      if (!ended_ && next.line == unread.start.line) {
        unread.length = next.column - unread.start.column;
      }
      if (unread.length != 0) return unread;
    }
  }
  return std::nullopt;
}

// Blanks inside the run are kept, and `stop` itself is left for next().
scanned_item scanned_items::take_run_before(unsigned char stop) {
  const std::size_t length = scan_.run_before(stop);
  const scanned_item item{scanned_kind::word,
                          scan_.place(),
                          length,
                          {reinterpret_cast<const char*>(scan_.rest()), length}};
  scan_.advance(length);
  return item;
}

}  // namespace kvr
