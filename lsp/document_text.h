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

// The largest document the language server keeps: its text as the editor
// sends it, in bytes. The line index counts in 32 bits.
inline constexpr std::size_t max_document_size = std::size_t{16} << 20;

// A document's text, and an index of its lines: four bytes for each line
// (where it begins), and more only where the editor's lines part from the
// compiler's (a lone CR) or the compiler's bytes from the editor's (a
// character that code page 437 holds in one byte). Every other place is
// worked out when it is asked for, by walking one line.
class document_text {
 public:
  // `text` no larger than max_document_size (a larger one throws std::length_error).
  document_text(std::string text, charset set);

  // As the editor sent it.
  const std::string& text() const { return text_; }
  // What the compiler reads.
  std::string_view source() const { return converted_ ? std::string_view(source_) : text_; }
  charset source_charset() const { return charset_; }

  std::size_t line_count() const { return line_starts_.size(); }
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
  // From `line` on, compiler lines begin `removed` bytes earlier in the
  // source than in the text.
  struct shift {
    std::uint32_t line;
    std::uint32_t removed;
  };
  struct walk_result {
    std::size_t text_offset;
    byte_place place;
  };
  // Where the last walk along a compiler line stopped: places asked for in
  // order along one line (the reports of a long line) go on from there
  // rather than from the line's start.
  struct line_walk {
    std::size_t line = static_cast<std::size_t>(-1);
    std::size_t column = 0;
    std::size_t text_offset = 0;
    protocol_position position;
  };

  std::size_t source_start(std::size_t line) const;
  // The lone CRs before `text_offset`.
  std::size_t lone_crs_before(std::size_t text_offset) const;
  // Bytes of the source that the text from `from` to `to` becomes.
  std::size_t source_bytes(std::size_t from, std::size_t to) const;
  walk_result walk_protocol_line(protocol_position position) const;

  std::string text_;
  std::string source_;      // what the compiler reads, when it is not `text_` itself
  bool converted_ = false;  // `source_` holds it
  charset charset_;
  std::vector<std::uint32_t> line_starts_;  // in `text_`, of each compiler line
  std::vector<std::uint32_t> lone_crs_;     // in `text_`: each ends an editor's line
  std::vector<shift> shifts_;               // by line
  mutable line_walk last_walk_;
};

// The code page 437 byte of a character; '?' for one that has none. Control
// characters are themselves, and so are the glyphs shown for them.
unsigned char cp437_byte(char32_t c);

}  // namespace kvr::lsp
