#pragma once

// KVR.EXE's command line and file names: pure functions of the text, so that
// the host's tests can run them.

#include <cstddef>
#include <string_view>

#include "source/text_sink.h"

namespace kvr {

struct dos_command_line {
  bool listing_enabled = false;
  bool has_source = false;
  std::string_view source;  // within the command tail
};

// The words of the command tail (separated by blanks and tabs) in order: "-l"
// or "/l" at their start, in either case, turns the listing on; any other
// word beginning with "-" or "/" is answered with "Unknown option WORD" on
// `out`; the first remaining word names the source, its first 11 characters
// only, and later ones are ignored.
dos_command_line read_command_tail(std::string_view tail, text_sink& out);

// The source and menu program names for a given name of at most
// dos_source_names::longest_given characters: ".KVR" appended when its file
// name has no ".", the program named after the part of the file name before
// its first "." with ".COM", in the same folder. The folders of a name (up to
// its last "\", "/" or drive ":") may hold dots of their own.
class dos_source_names {
 public:
  // The prompt reads at most this many characters, its line end included.
  static constexpr std::size_t longest_given = 19;

  explicit dos_source_names(std::string_view given);

  std::string_view source() const { return {source_, source_length_}; }
  std::string_view output() const { return {output_, output_length_}; }
  // The same, zero-terminated.
  const char* source_text() const { return source_; }
  const char* output_text() const { return output_; }

 private:
  static constexpr std::size_t room = longest_given + 5;
  char source_[room];
  char output_[room];
  std::size_t source_length_ = 0;
  std::size_t output_length_ = 0;
};

// Where the file name of a DOS path begins: after its last "\", "/" or drive ":".
std::size_t dos_file_name_start(std::string_view path);

// Whether two DOS names are the same text, letters compared without regard to case.
bool same_dos_name(std::string_view a, std::string_view b);

}  // namespace kvr
