// Fills the template of kvr-install's bash completion with the names of the
// applications that the installer knows and the sizes of floppy image it makes,
// taken from the installer's own tables.
// Usage: kvr_completion_maker TEMPLATE OUTPUT

#include <string>

#include "editors/template_filling.h"
#include "installer/application_table.h"
#include "installer/posix/empty_disk_image.h"

namespace {

template <typename Range, typename Text>
std::string joined(const Range& range, Text text_of) {
  std::string words;
  for (const auto& item : range) {
    if (!words.empty()) words += ' ';
    words += text_of(item);
  }
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  return editor_files::write_filled_template(
      argc, argv,
      {{"APPLICATIONS",
        joined(install::application_table,
               [](const install::application_entry& entry) { return std::string(entry.name); })},
       {"FLOPPY_SIZES", joined(install::standard_floppy_sizes,
                               [](std::uint32_t size) { return std::to_string(size); })}});
}
