#pragma once

// The protocol's framing on a byte stream: header lines ("Content-Length: N"
// and others) ended by an empty line, then N bytes of JSON.

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace kvr::lsp {

// A body larger than this is refused (and skipped) rather than held.
inline constexpr std::size_t max_body_size = std::size_t{64} << 20;

struct framed_message {
  enum class outcome {
    message,       // `body` holds a message
    bad_header,    // the header had no usable Content-Length; the input goes on
    end_of_input,  // the input ended (a partial message is dropped)
  };
  outcome result = outcome::end_of_input;
  std::string body;
};

framed_message read_message(std::istream& in);

// Writes the header and `body`, and flushes.
void write_message(std::ostream& out, std::string_view body);

}  // namespace kvr::lsp
