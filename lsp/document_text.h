#pragma once

// A document as the editor holds it and as the compiler reads it, and the
// places of one in the other. The editor sends Unicode text (UTF-8 in the
// protocol's JSON) and counts places in lines and UTF-16 code units; the
// compiler reads bytes and counts lines ended by LF and columns in bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "source/source_charset.h"

namespace kvr::lsp {

// How the source file's bytes encode its characters: code page 437, one
// byte a character (a character with no code page 437 form becomes "?"), or
// UTF-8, the editor's own text byte for byte, whose quoted texts the compiler
// reads as UTF-8.
using charset = source_charset;

// A place as the protocol counts it: line from 0, UTF-16 code units from 0.
struct protocol_position {
  std::int64_t line = 0;
  std::int64_t character = 0;
  bool operator==(const protocol_position&) const = default;
};

// A place in the compiler's bytes: line from 0 as the compiler counts lines
// (LF; CR LF is one line end), byte column from 0 within that line.
struct byte_place {
  std::size_t line = 0;
  std::size_t column = 0;
  bool operator==(const byte_place&) const = default;
  auto operator<=>(const byte_place&) const = default;
};

class document_text {
 public:
  document_text(std::string text, charset set);

  // As the editor sent it.
  const std::string& text() const { return text_; }
  // What the compiler reads.
  const std::string& source() const { return source_; }
  charset source_charset() const { return charset_; }

  std::size_t line_count() const { return lines_.size(); }
  // The bytes of a compiler line without its line end; empty past the last.
  std::string_view source_line(std::size_t line) const;
  // Offset in `source()` of a place (clamped to its line).
  std::size_t source_offset(byte_place place) const;

  // Places past a line's end are taken as its end, places past the last
  // line as the end of the document; a position inside a character as its start.
  protocol_position to_protocol(byte_place place) const;
  byte_place to_source(protocol_position position) const;
  // Offset in `text()` of a position: where an edit there begins.
  std::size_t text_offset(protocol_position position) const;
  // The end of the document as the protocol counts it.
  protocol_position end() const;

  // Text of the source's bytes in UTF-8, to show to the editor.
  std::string to_utf8(std::string_view bytes) const;

 private:
  struct line_start {
    std::size_t text_offset = 0;
    std::size_t source_offset = 0;
    std::size_t other_line = 0;  // the protocol line of a compiler line, or the reverse
    std::size_t column = 0;      // a protocol line's byte column in its compiler line
    // A compiler line of ASCII alone and no lone CR: its byte columns are its
    // UTF-16 columns, with no walk.
    bool plain = true;
  };
  struct walk_result {
    std::size_t text_offset;
    byte_place place;
  };

  walk_result walk_protocol_line(protocol_position position) const;

  std::string text_;
  std::string source_;
  charset charset_;
  std::vector<line_start> lines_;           // compiler lines
  std::vector<line_start> protocol_lines_;  // editor lines
};

// The code page 437 byte of a character; '?' for one that has none. Control
// characters are themselves, and so are the glyphs shown for them.
unsigned char cp437_byte(char32_t c);

}  // namespace kvr::lsp
