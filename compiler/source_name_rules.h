#pragma once

// How the compiler names its files, on every platform: what a typed name is,
// when ".KVR" is appended and what the menu program is called. Only the
// characters of a name are looked at; the platform's driver adds its folders.

#include <cstddef>
#include <string_view>

namespace kvr {

inline constexpr std::string_view source_extension = ".KVR";
inline constexpr std::string_view program_extension = ".COM";

// A name typed at the prompt ends at its line end (LF, or CR LF), then at its first blank.
constexpr std::string_view typed_source_name(std::string_view line) {
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line.substr(0, line.find(' '));
}

// How much of a file name (its folders taken off) the menu program keeps: the
// characters before its first ".", all of them when it has none. A file name
// without a "." gets source_extension.
constexpr std::size_t program_stem_length(std::string_view file_name) {
  const std::size_t dot = file_name.find('.');
  return dot == std::string_view::npos ? file_name.size() : dot;
}

}  // namespace kvr
