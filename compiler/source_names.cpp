/*
 * Derives the source and program paths from one given name and tells whether the two would be the
 * same file. File system queries use the overloads that fill an error code, so a failed query
 * counts as "no" and does not throw.
 */
#include "compiler/source_names.h"

#include "compiler/source_name_rules.h"

namespace kvr {

source_names derive_source_names(const std::string& given) {
  const std::filesystem::path path(given);
  const std::string file_name = path.filename().string();
  const std::size_t stem = program_stem_length(file_name);
  const std::filesystem::path folder = path.parent_path();

  source_names names;
  names.output = folder / (file_name.substr(0, stem) + std::string(program_extension));
  // A stem shorter than the name means it has a dot: MENU.V2 stays the source and gives MENU.COM.
  if (stem != file_name.size()) {
    names.source = path;
    return names;
  }
  names.source = folder / (file_name + std::string(source_extension));
  const std::filesystem::path lower_case = folder / (file_name + ".kvr");
  std::error_code error;
  if (!std::filesystem::exists(names.source, error) && std::filesystem::exists(lower_case, error)) {
    names.source = lower_case;
  }
  return names;
}

std::string trim_typed_name(std::string typed) { return std::string(typed_source_name(typed)); }

bool output_is_source(const source_names& names) {
  // Comparing the names first catches a match even when neither file exists yet.
  if (names.source.lexically_normal() == names.output.lexically_normal()) return true;
  std::error_code error;
  return std::filesystem::equivalent(names.source, names.output, error);
}

}  // namespace kvr
