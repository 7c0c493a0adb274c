#pragma once

#include <string_view>

// The words of the statements and clauses, each spelled once: the keyword
// tables pair them with their readers, and whatever writes a menu source
// takes them from here, so a source it writes reads back as meant. Each
// table has its own names, as a word may mean different things in two.
namespace kvr {

namespace statement_words {
inline constexpr std::string_view sensitivity = "sensitivity";
inline constexpr std::string_view hysteresis = "hysteresis";
inline constexpr std::string_view reversevideo = "reversevideo";
inline constexpr std::string_view fixedmenu = "fixedmenu";
inline constexpr std::string_view position = "position";
inline constexpr std::string_view menucenter = "menucenter";
inline constexpr std::string_view enablebeep = "enablebeep";
inline constexpr std::string_view enablekbdint = "enablekbdint";
inline constexpr std::string_view novicemode = "novicemode";
inline constexpr std::string_view expertmode = "expertmode";
inline constexpr std::string_view exitmenu = "exitmenu";
inline constexpr std::string_view comment = "comment";
inline constexpr std::string_view cursor = "cursor";
inline constexpr std::string_view button = "button";
inline constexpr std::string_view menu = "menu";
inline constexpr std::string_view mouse = "mouse";
}  // namespace statement_words

namespace menu_clause_words {
inline constexpr std::string_view title = "title";
inline constexpr std::string_view footer = "footer";
inline constexpr std::string_view item = "item";
inline constexpr std::string_view width = "width";
inline constexpr std::string_view position = "position";
}  // namespace menu_clause_words

namespace cursor_clause_words {
inline constexpr std::string_view left = "left";
inline constexpr std::string_view right = "right";
inline constexpr std::string_view up = "up";
inline constexpr std::string_view down = "down";
inline constexpr std::string_view sensitivity = "sensitivity";
inline constexpr std::string_view hysteresis = "hysteresis";
}  // namespace cursor_clause_words

namespace action_clause_words {
inline constexpr std::string_view keys = "keys";
inline constexpr std::string_view menu = "menu";
inline constexpr std::string_view cursor = "cursor";
inline constexpr std::string_view button = "button";
}  // namespace action_clause_words

}  // namespace kvr
