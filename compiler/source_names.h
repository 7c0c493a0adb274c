#pragma once

#include <filesystem>
#include <string>

namespace kvr {

struct source_names {
  std::filesystem::path source;
  std::filesystem::path output;
};

// The source and menu program names for a given name: ".KVR" appended when
// the file name has no ".", the program named after the part before the
// first "." with ".COM". Only the last path component counts, so folders may
// hold dots. `NAME.kvr` stands in for a missing `NAME.KVR`.
source_names derive_source_names(const std::string& given);

// A typed name ends at its line end (LF, or CR LF), then at its first blank.
std::string trim_typed_name(std::string typed);

// True when the menu program would replace the source: the same file under
// any name (a link, or a name that differs in case on a file system that
// ignores case), or the very same name.
bool output_is_source(const source_names& names);

}  // namespace kvr
