// Fills the template of the language reference, kvr(5), with the key names
// of the compiler's own table, each with its codes, and the version.
// Usage: kvr_reference_maker TEMPLATE OUTPUT

#include <cstdio>
#include <string>
#include <string_view>

#include "editors/template_filling.h"
#include "language/key_tables.h"

namespace {

// A key name as troff prints it: "\" and "-" escaped.
std::string troff_text(std::string_view name) {
  std::string text;
  for (const char c : name) {
    if (c == '\\') {
      text += "\\e";
    } else if (c == '-') {
      text += "\\-";
    } else {
      text += c;
    }
  }
  return text;
}

std::string key_name_list() {
  std::string list = ".nf\n.ta 16n 22n\n";
  for (const kvr::key_name& key : kvr::key_name_table) {
    char codes[32];
    std::snprintf(codes, sizeof codes, "\t%02Xh\t%02Xh\n", key.code >> 8, key.code & 0xFF);
    list += "\\fB" + troff_text(key.name) + "\\fP" + codes;
  }
  return list + ".fi";
}

}  // namespace

int main(int argc, char** argv) {
  return editor_files::write_filled_template(
      argc, argv, {{"KEY_NAMES", key_name_list()}, {"VERSION", PROGRAM_VERSION}});
}
