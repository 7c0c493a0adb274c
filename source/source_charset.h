#pragma once

#include <string_view>

namespace kvr {

// How a source's quoted texts are written: in code page 437, byte for byte
// as DOS shows them, or in UTF-8, each character standing for its code page
// 437 byte.
enum class source_charset { cp437, utf8 };

// What a modern editor may write at the start of a UTF-8 file.
inline constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

}  // namespace kvr
