#include "bench/pathological_sources.h"

namespace kvr::bench {

namespace {

// Short enough lines that nothing is cut into pieces unless a source wants it.
constexpr std::size_t parentheses_per_line = 100;

std::string repeated_lines(std::size_t count, std::string_view line) {
  std::string text;
  text.reserve(count * line.size());
  for (std::size_t i = 0; i < count; ++i) text += line;
  return text;
}

}  // namespace

std::string many_definitions(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 256);
  for (std::size_t n = 0; text.size() < bytes; ++n) {
    const std::string id = std::to_string(n);
    text += "m" + id + ": menu (title ('Menu " + id + "') item ('Save', keys ('/fs' [enter]))\n";
    text += "    item ('Again', menu (m" + id + ")) item ('Button', button (b" + id + ")))\n";
    text += "b" + id + ": button (keys ([esc] 'q'), menu (m" + id + "))\n";
  }
  return text + "mouse (left (b0))\n";
}

std::string comment_lines(std::size_t bytes) {
  constexpr std::string_view line = "; nothing to see here, only a comment of ordinary length\n";
  return repeated_lines(bytes / line.size() + 1, line) + "c: cursor () mouse (cursor (c))\n";
}

std::string one_long_line(std::size_t bytes) {
  constexpr std::string_view statement = "sensitivity (1 1) ";
  return repeated_lines(bytes / statement.size() + 1, statement) + "\n";
}

std::string many_labels(std::size_t count) {
  std::string text;
  for (std::size_t n = 0; n < count; ++n) {
    text +=
        "l" + std::to_string(n) + ": button (button (l" + std::to_string((n + 1) % count) + "))\n";
  }
  return text + "mouse (left (l0))\n";
}

std::string nested_skipped_group(std::size_t depth) {
  std::string text = "invalid ";
  for (std::size_t i = 0; i < depth; ++i) {
    text += '(';
    if (i % parentheses_per_line == 0) text += "\n";
  }
  for (std::size_t i = 0; i < depth; ++i) {
    text += ')';
    if (i % parentheses_per_line == 0) text += "\n";
  }
  return text + "\nc: cursor () mouse (cursor (c))\n";
}

std::string unclosed_skipped_group(std::size_t depth) {
  std::string text = "invalid ";
  for (std::size_t i = 0; i < depth; ++i) {
    text += '(';
    if (i % parentheses_per_line == 0) text += "\n";
  }
  return text;
}

std::string wide_menus(std::size_t count) {
  std::string text;
  for (std::size_t n = 0; n < count; ++n) {
    text += "m" + std::to_string(n) + ": menu (width (32767) item ('x'))\n";
  }
  return text;
}

}  // namespace kvr::bench
