#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "language/word_index.h"

namespace kvr {

// An anchor names the point of a menu box placed at (column, row):
// code = 4 × vertical + horizontal (1 upper/left, 2 centre, 3 lower/right).
struct anchor_keyword {
  std::string_view keyword;
  std::int16_t code;
};

// A menu's own position clause knows no "center".
inline constexpr std::array<anchor_keyword, 10> anchor_keywords{{
    {"upperleft", 5},
    {"uppercenter", 6},
    {"upperright", 7},
    {"centerleft", 9},
    {"centercenter", 10},
    {"centerright", 11},
    {"center", 10},
    {"lowerleft", 13},
    {"lowercenter", 14},
    {"lowerright", 15},
}};
inline constexpr word_index<anchor_keywords, &anchor_keyword::keyword> anchor_index;
inline constexpr std::int16_t anchor_upper_left = 5;
// The anchor word that the position statement knows and a menu's own position clause does not.
inline constexpr std::string_view center_keyword = "center";
inline constexpr std::int16_t anchor_center = 10;

// The first keyword that gives `code`; empty when none does.
constexpr std::string_view anchor_word(std::int16_t code) {
  for (const anchor_keyword& anchor : anchor_keywords) {
    if (anchor.code == code) return anchor.keyword;
  }
  return {};
}
static_assert(!anchor_word(anchor_upper_left).empty() && !anchor_word(anchor_center).empty());

// Button masks: left 4, middle 2, right 1. The mask indexes the mouse
// definition's entries; a button action records twice the mask.
struct combination_keyword {
  std::string_view keyword;
  std::uint8_t mask;
};

inline constexpr std::array<combination_keyword, 7> combination_keywords{{
    {"right", 1},
    {"middle", 2},
    {"middleright", 3},
    {"left", 4},
    {"leftright", 5},
    {"leftmiddle", 6},
    {"leftmiddleright", 7},
}};
inline constexpr word_index<combination_keywords, &combination_keyword::keyword> combination_index;

// The entry of a mouse definition that names its cursor; the other entries
// are the button combinations.
inline constexpr std::string_view mouse_cursor_keyword = "cursor";

// The answers of a flag option.
struct flag_keyword {
  std::string_view keyword;
  bool value;
};

inline constexpr std::array<flag_keyword, 2> flag_keywords{{{"yes", true}, {"no", false}}};
inline constexpr word_index<flag_keywords, &flag_keyword::keyword> flag_index;

// The answer that sets a flag option to `value`.
constexpr std::string_view flag_word(bool value) {
  for (const flag_keyword& flag : flag_keywords) {
    if (flag.value == value) return flag.keyword;
  }
  return {};
}
static_assert(!flag_word(true).empty() && !flag_word(false).empty());

}  // namespace kvr
