/*
 * Gives advice on bytes that compile but may not show as meant: a byte-order mark, UTF-8 in quoted
 * text, a '$' in a comment. The two functions that take `start` look at the text from there to the
 * scanner's position, so they must be called once the text is consumed and before another line is
 * read.
 */
#include "language/source_advice.h"

#include "language/code_page_437_unicode.h"

namespace kvr {

namespace {

std::string_view bytes_from(const scanner& scan, const unsigned char* start) {
  return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(scan.rest() - start)};
}

// Whether `text` is UTF-8 throughout and holds a character beyond ASCII.
bool reads_as_utf8(std::string_view text) {
  bool beyond_ascii = false;
  while (!text.empty()) {
    const std::optional<utf8_character> character = decode_utf8(text);
    if (!character) return false;
    beyond_ascii = beyond_ascii || character->length > 1;
    text.remove_prefix(character->length);
  }
  // Plain ASCII gives false, as does empty text: there would be nothing to advise.
  return beyond_ascii;
}

}  // namespace

void name_byte_order_mark(parser& p) {
  if constexpr (!notes_built) return;
  // A UTF-8 source's mark was never read (see source_listing).
  if (p.charset == source_charset::utf8) return;
  // Makes sure a line has been read before its number and bytes are looked at.
  p.scan.skip_blanks();
  if (p.scan.source().line_number() != 1 ||
      !p.scan.source().source_line().starts_with(byte_order_mark)) {
    return;
  }
  p.report.advise_at({1, 1},
                     "The source begins with a UTF-8 byte-order mark, which --charset=utf-8 "
                     "skips");
}

void advise_on_text(parser& p, const unsigned char* start) {
  if constexpr (!notes_built) return;
  if (!p.utf8_advice || p.charset != source_charset::cp437) return;
  if (!reads_as_utf8(bytes_from(p.scan, start))) return;
  p.report.advise_at(p.scan.place_of(start),
                     "Quoted text is UTF-8: compile with --charset=utf-8 to show it as written");
}

void advise_on_comment(parser& p, const unsigned char* start) {
  if constexpr (!notes_built) return;
  const std::string_view text = bytes_from(p.scan, start);
  // Only the first '$' is named: in "Cost $5" it is at index 5, and the advice points there.
  const std::size_t dollar = text.find('$');
  if (dollar == std::string_view::npos) return;
  p.report.advise_at(p.scan.place_of(start + dollar),
                     "A '$' in a comment ends its printout under DOS");
}

}  // namespace kvr
