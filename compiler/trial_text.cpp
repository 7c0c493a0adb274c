/*
 * Puts trial details into short text for people: a cursor offset becomes a name, and a log line
 * too long for its space keeps its newest end.
 */
#include "compiler/trial_text.h"

namespace kvr {

std::string cursor_name(const loaded_menus& menus, std::uint16_t offset) {
  if (offset == 0) return "none";
  const auto& cursors = menus.image.cursors;
  for (std::size_t i = 0; i < cursors.size(); ++i) {
    if (cursors[i].offset != offset) continue;
    if (i < menus.cursor_labels.size() && menus.cursor_labels[i]) return *menus.cursor_labels[i];
    return "cursor " + std::to_string(i + 1) + " of " + std::to_string(cursors.size());
  }
  return "at " + image_model::hex_word(offset);
}

std::string line_tail(std::string_view line, std::size_t width) {
  if (line.size() <= width) return std::string(line);
  constexpr std::string_view cut = "...";
  // Without this return, width - cut.size() below would wrap around. At width 10, "..." and the
  // last 7 characters remain.
  if (width <= cut.size()) return std::string(cut.substr(0, width));
  return std::string(cut) + std::string(line.substr(line.size() - (width - cut.size())));
}

}  // namespace kvr
