/*
 * Reads and writes length-prefixed messages on byte streams. Reading takes header lines up to an
 * empty one, keeps the last usable length, and then takes exactly that many bytes as the body.
 * Each call starts where the one before stopped, so the same stream can be read again after a
 * refused header.
 */
#include "lsp/message_framing.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "language/scanner.h"

namespace kvr::lsp {

namespace {

// Header lines are short; a longer one is cut to this much.
constexpr std::size_t max_header_line = 1024;

// One header line without its CR LF (or LF); none at the end of the input.
std::optional<std::string> read_header_line(std::istream& in) {
  std::string line;
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (line.size() < max_header_line) line.push_back(static_cast<char>(c));
  }
  return std::nullopt;
}

std::optional<std::size_t> content_length(std::string_view line) {
  constexpr std::string_view name = "content-length:";
  if (match_prefix(line, name) != name.size()) return std::nullopt;
  line.remove_prefix(name.size());
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  std::size_t length = 0;
  // from_chars takes no minus sign for an unsigned type and reports overflow, so "-1" and a number
  // past the range of size_t both give none. It stops at the first character that is not a digit.
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), length);
  if (error != std::errc() || end == line.data()) return std::nullopt;
  return length;
}

}  // namespace

framed_message read_message(std::istream& in) {
  std::optional<std::size_t> length;
  bool malformed = false;
  for (;;) {
    const std::optional<std::string> line = read_header_line(in);
    if (!line) return {};
    if (line->empty()) break;
    if (const auto given = content_length(*line)) {
      length = given;
    } else if (match_prefix(*line, "content-length") != 0) {
      // A length line that cannot be used spoils the whole header, even if another one is good.
      malformed = true;
    }
  }
  if (!length || malformed) return {framed_message::outcome::bad_header, {}};
  if (*length > max_body_size) {
    // ignore() takes the largest streamsize as no limit at all, so the count stays one below it.
    constexpr auto most = std::numeric_limits<std::streamsize>::max() - 1;
    in.ignore(static_cast<std::streamsize>(std::min<std::size_t>(*length, most)));
    return {in ? framed_message::outcome::bad_header : framed_message::outcome::end_of_input, {}};
  }
  framed_message message{framed_message::outcome::message, std::string(*length, '\0')};
  in.read(message.body.data(), static_cast<std::streamsize>(*length));
  if (static_cast<std::size_t>(in.gcount()) != *length) return {};
  return message;
}

void write_message(std::ostream& out, std::string_view body) {
  out << "Content-Length: " << body.size() << "\r\n\r\n" << body;
  out.flush();
}

}  // namespace kvr::lsp
