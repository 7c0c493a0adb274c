#pragma once

namespace kvr {

// True when `descriptor` is a pipe or socket whose reader has gone away, as
// when `kvr --dump X | head -1` has its line: a write there fails, and what
// was not read was not wanted.
bool reader_went_away(int descriptor);

}  // namespace kvr
