#pragma once

// Menu sources that push one dimension of the compiler to its extreme.

#include <cstddef>
#include <string>

namespace kvr::bench {

// About `bytes` of ordinary definitions: menus, buttons and their labels.
std::string many_definitions(std::size_t bytes);

// About `bytes` of comment lines: nothing for the compiler to keep.
std::string comment_lines(std::size_t bytes);

// One line of about `bytes` holding statement after statement.
std::string one_long_line(std::size_t bytes);

// `count` button definitions, each referring to the next label before it is
// defined, and a mouse definition that uses the first.
std::string many_labels(std::size_t count);

// An invalid statement followed by a group `depth` parentheses deep, spread
// over lines, that the compiler has to skip; then a valid program.
std::string nested_skipped_group(std::size_t depth);

// An invalid statement followed by `depth` parentheses that are never closed.
std::string unclosed_skipped_group(std::size_t depth);

// `count` menus, each one item in a box as wide as a number can ask for.
std::string wide_menus(std::size_t count);

// `count` button definitions, each typing a keystroke sequence of its own and
// pressing the next button.
std::string many_sequences(std::size_t count);

// `count` menu items, twenty to a menu, each opening the next menu.
std::string many_menu_items(std::size_t count);

// A menu program of ordinary size: the example menus of a spreadsheet,
// about 6 KB of source.
std::string small_program();

}  // namespace kvr::bench
