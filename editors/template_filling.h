#pragma once

#include <map>
#include <string>
#include <string_view>

// The build-time makers of the editor files: each fills a template whose
// placeholders ("@NAME@") stand for word lists taken from the programs' tables.
namespace editor_files {

using template_values = std::map<std::string, std::string, std::less<>>;

// `text` with every placeholder replaced by its value. Throws
// std::runtime_error naming a placeholder that has no value, or a value whose
// placeholder the template lacks, so that template and maker stay in step.
std::string fill_template(std::string_view text, const template_values& values);

// The main of a maker, given its arguments TEMPLATE OUTPUT: writes the filled
// template to OUTPUT, whole or not at all. Returns the exit status; a failure
// is told on standard error.
int write_filled_template(int argc, char** argv, const template_values& values);

}  // namespace editor_files
