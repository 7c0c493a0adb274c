#pragma once

namespace kvr {

// How a source's quoted texts are written: in code page 437, byte for byte
// as DOS shows them, or in UTF-8, each character standing for its code page
// 437 byte.
enum class source_charset { cp437, utf8 };

}  // namespace kvr
