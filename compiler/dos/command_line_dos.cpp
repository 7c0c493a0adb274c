/*
 * Splits a DOS command tail into options and a source name, and derives the source and program
 * file names from such a name. The views in the parsed command point into the caller's tail, which
 * must outlive them, while `dos_source_names` copies its text into fixed buffers.
 */
#include "compiler/dos/command_line_dos.h"

#include <cstring>

#include "compiler/source_name_rules.h"

namespace kvr {

namespace {

// What the compiler takes of a name on its command line.
constexpr std::size_t command_line_name_length = 11;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The word must not be empty; the caller's scan gives it at least one character.
bool is_option(std::string_view word) { return word[0] == '-' || word[0] == '/'; }

// Only the second character decides, so "/list" counts and a lone "-" does not.
bool is_listing_option(std::string_view word) {
  return word.size() >= 2 && (word[1] == 'l' || word[1] == 'L');
}

char upper_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

dos_command_line read_command_tail(std::string_view tail, text_sink& out) {
  dos_command_line command;
  std::size_t at = 0;
  while (at < tail.size()) {
    if (is_blank(tail[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < tail.size() && !is_blank(tail[end])) ++end;
    const std::string_view word = tail.substr(at, end - at);
    at = end;
    if (is_option(word)) {
      if (is_listing_option(word)) {
        command.listing_enabled = true;
      } else {
        out.write("Unknown option ");
        out.write(word);
        out.write("\n");
      }
    } else if (!command.has_source) {
      command.has_source = true;
      command.source = word.substr(0, command_line_name_length);
    }
  }
  return command;
}

// For "A:X.Y\LOTUS" the last separator is at 5, so the result is 6.
std::size_t dos_file_name_start(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

dos_source_names::dos_source_names(std::string_view given) {
  // The cut keeps the copies within `room`: 19 characters, 4 of extension and the closing zero
  // make 24.
  given = given.substr(0, longest_given);
  const std::size_t file_name = dos_file_name_start(given);
  const std::size_t stem = file_name + program_stem_length(given.substr(file_name));
  std::memcpy(source_, given.data(), given.size());
  source_length_ = given.size();
  // The stem reaches the end only when the file name has no dot; "LOTUS." has a stem of 5 out of 6
  // and gets no extension.
  if (stem == given.size()) {
    std::memcpy(source_ + source_length_, source_extension.data(), source_extension.size());
    source_length_ += source_extension.size();
  }
  std::memcpy(output_, given.data(), stem);
  std::memcpy(output_ + stem, program_extension.data(), program_extension.size());
  output_length_ = stem + program_extension.size();
  source_[source_length_] = '\0';
  output_[output_length_] = '\0';
}

bool same_dos_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper_case(a[i]) != upper_case(b[i])) return false;
  }
  return true;
}

}  // namespace kvr
