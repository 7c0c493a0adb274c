#pragma once

// Advice about a source that the DOS compiler never gave: text written in
// UTF-8 but read as code page 437, a byte-order mark, a "$" in a comment.
// The editor form warns; the DOS form writes it aside (see reports::advise_at).

#include "language/parser.h"

namespace kvr {

// At the start of the source: names a UTF-8 byte-order mark in a source not
// read as UTF-8 (a UTF-8 source's is skipped as it is read).
void name_byte_order_mark(parser& p);

// After a quoted text whose bytes run from `start` (its opening quote) to the
// scanner's position on the current line: in a source read as code page 437
// whose charset was not given, a text that reads as UTF-8 with characters
// beyond ASCII is named.
void advise_on_text(parser& p, const unsigned char* start);

// After a comment's text, from its opening quote: a "$" in it ends its printout.
void advise_on_comment(parser& p, const unsigned char* start);

}  // namespace kvr
