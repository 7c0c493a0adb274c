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

}  // namespace kvr::bench
