#pragma once

// The stretch of source text that a report or a label's name covers.

#include "lsp/compiler_adapter.h"
#include "lsp/document_text.h"

namespace kvr::lsp {

// A stretch of one compiler line: [start, end).
struct byte_range {
  byte_place start;
  byte_place end;
};

// The end of the item that begins at `column` of `line`: a word (name or
// number), quoted text up to its closing quote or the line end, or one
// character; `column` itself at the line end.
std::size_t item_end(std::string_view line, std::size_t column);

// The name whose first character is at `place`.
byte_range name_range(const document_text& text, byte_place place);

// What a report marks: the item at its place, or the keyword of the
// statement it concerns, or a label's name.
byte_range report_range(const document_text& text, const source_report& report);

}  // namespace kvr::lsp
